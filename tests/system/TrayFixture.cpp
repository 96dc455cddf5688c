/*
 * Gives each test its own folder, runs the Deskbar host and client programs on it, and reads back
 * what they print. Environment() ties them together: it points the host and its clients at the
 * same settings and runtime folders. StartHost has to come before Await, Command and CountLines,
 * which work through fHost, while Run, Request and RunProgram need no host.
 */
#include "TrayFixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace system_test {

void TrayFixture::SetUp()
{
	ASSERT_FALSE(fFolder.empty());
	ASSERT_EQ(mkdir((fFolder + "/settings").c_str(), 0700), 0);
	ASSERT_EQ(mkdir((fFolder + "/home").c_str(), 0700), 0);
}

void TrayFixture::TearDown()
{
	// fHost is null when the test started no host. Otherwise the host is stopped here, before the
	// fixture's members, the temporary folder among them, are destroyed.
	if (fHost != nullptr) {
		fHost->Signal(SIGTERM);
		fHost->Wait(10s);
		fHost.reset();
	}
}

std::map<std::string, std::string> TrayFixture::Environment() const
{
	return {
	        {"XDG_CONFIG_HOME", fFolder + "/settings"},
	        {"NEWSPERCH_RUNTIME_DIR", RuntimeFolder()},
	        {"HOME", fFolder + "/home"},
	        // Should anything start a browser after all, it is one that does nothing.
	        {"BROWSER", "/bin/true"},
	};
}

void TrayFixture::WriteSettings(const std::string& text)
{
	WriteFile(SettingsPath(), text);
}

std::string TrayFixture::ReadSettings() const
{
	return ReadFile(SettingsPath());
}

void TrayFixture::WriteProxySettings(int port, int pollInterval)
{
	WriteSettings("[Newsperch]\nPollInterval=" + std::to_string(pollInterval) +
	              "\nProxyPort=" + std::to_string(port) + "\nProxyServer=127.0.0.1\nProxyAuth=demo:demo\n");
}

void TrayFixture::StartHost(const std::string& frontEnd,
                            const std::map<std::string, std::string>& environment)
{
	SubprocessOptions options;
	options.environment = environment;
	// emplace leaves a key that is already there alone, so a variable given by the caller wins
	// over the fixture's.
	for (const auto& [name, value] : Environment())
		options.environment.emplace(name, value);
	fHost = std::make_unique<HostProcess>(
	        std::vector<std::string>{DESKBAR_HOST, "--front-end=" + frontEnd, "--record-launches"}, options);
	ASSERT_FALSE(fHost->Await({"ready"}).empty());
}

std::vector<std::string> TrayFixture::Await(const std::vector<std::string>& prefix, Clock::duration timeout)
{
	return fHost->Await(prefix, timeout);
}

void TrayFixture::Command(const std::string& line)
{
	ASSERT_TRUE(fHost->WriteLine(line));
}

size_t TrayFixture::CountLines(const std::vector<std::string>& prefix) const
{
	return fHost->CountLines(prefix);
}

ProcessResult TrayFixture::Run(const std::vector<std::string>& argv, SubprocessOptions options)
{
	for (const auto& [name, value] : Environment())
		options.environment.emplace(name, value);
	return RunProcess(argv, options, 15s);
}

std::string TrayFixture::Request(const std::vector<std::string>& arguments, SubprocessOptions options)
{
	std::vector<std::string> argv = {DESKBAR_REQUEST};
	argv.insert(argv.end(), arguments.begin(), arguments.end());
	ProcessResult run = Run(argv, options);
	// A refusal is reported in the output, so even a request answered with B_PERMISSION_DENIED has
	// to exit with 0.
	EXPECT_TRUE(run.ExitedWith(0)) << "deskbar-request did not end well: " << run.error;
	return run.output.substr(0, run.output.find('\n'));
}

void TrayFixture::RunProgram()
{
	ProcessResult run = Run({NEWSPERCH_PROGRAM});
	EXPECT_TRUE(run.ExitedWith(0)) << "the program did not end well: " << run.error;
}

std::string ProxiedRequest()
{
	return std::string("GET http://") + SITE_HOST +
	       "/backend/recent HTTP/1.1\nProxy-Authorization: Basic ZGVtbzpkZW1v\nHost: " + SITE_HOST + "\n\n";
}

std::string FieldValue(const std::vector<std::string>& fields, const std::string& name)
{
	// The bound i + 2 keeps the value inside the list: in {"launch", "name", "=", "x"} the match
	// at i = 1 returns fields[3]. The first match wins, and an empty value looks the same as an
	// absent one.
	for (size_t i = 0; i + 2 < fields.size(); i++) {
		if (fields[i] == name && fields[i + 1] == "=")
			return fields[i + 2];
	}
	return "";
}

} // namespace system_test
