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

void TrayFixture::StartHost()
{
	SubprocessOptions options;
	options.environment = Environment();
	fHost = std::make_unique<Subprocess>(
	        std::vector<std::string>{DESKBAR_HOST, "--front-end=text", "--record-launches"}, options);
	ASSERT_TRUE(fHost->NextLine(StartsWith({"ready"}))) << fHost->ErrorText();
}

std::vector<std::string> TrayFixture::Await(const std::vector<std::string>& prefix, Clock::duration timeout)
{
	std::optional<std::string> line = fHost->NextLine(StartsWith(prefix), timeout);
	if (!line) {
		std::string wanted;
		for (const std::string& word : prefix)
			wanted += " " + word;
		ADD_FAILURE() << "no line" << wanted << "; the host printed:\n"
		              <<
		        [&] {
			        std::string all;
			        for (const std::string& seen : fHost->OutputLines())
				        all += seen + "\n";
			        return all;
		        }() << "and on standard error:\n"
		              << fHost->ErrorText();
		return {};
	}
	return Fields(*line);
}

void TrayFixture::Command(const std::string& line)
{
	ASSERT_TRUE(fHost->WriteLine(line));
}

size_t TrayFixture::CountLines(const std::vector<std::string>& prefix) const
{
	auto match = StartsWith(prefix);
	size_t count = 0;
	for (const std::string& line : fHost->OutputLines())
		count += match(line) ? 1 : 0;
	return count;
}

std::optional<int> TrayFixture::Run(const std::vector<std::string>& argv, SubprocessOptions options,
                                    std::string* output)
{
	for (const auto& [name, value] : Environment())
		options.environment.emplace(name, value);
	Subprocess program(argv, options);
	std::optional<int> status = program.Wait(15s);
	if (output != nullptr) {
		// The pipes may still hold what the program wrote last.
		std::optional<std::string> first = program.NextLine([](const std::string&) { return true; }, 5s);
		*output = first.value_or("");
	}
	return status;
}

std::string TrayFixture::Request(const std::vector<std::string>& arguments, SubprocessOptions options)
{
	std::vector<std::string> argv = {DESKBAR_REQUEST};
	argv.insert(argv.end(), arguments.begin(), arguments.end());
	std::string output;
	std::optional<int> status = Run(argv, options, &output);
	EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
	        << "deskbar-request did not end well";
	return output;
}

void TrayFixture::RunProgram()
{
	std::optional<int> status = Run({NEWSPERCH_PROGRAM});
	ASSERT_TRUE(status) << "the program did not end";
	EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
	EXPECT_EQ(WEXITSTATUS(*status), 0);
}

std::string ProxiedRequest()
{
	return std::string("GET http://") + SITE_HOST +
	       "/backend/recent HTTP/1.1\nProxy-Authorization: Basic ZGVtbzpkZW1v\nHost: " + SITE_HOST + "\n\n";
}

std::string FieldValue(const std::vector<std::string>& fields, const std::string& name)
{
	for (size_t i = 0; i + 2 < fields.size(); i++) {
		if (fields[i] == name && fields[i + 1] == "=")
			return fields[i + 2];
	}
	return "";
}

} // namespace system_test
