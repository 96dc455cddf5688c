/*
 * Gives a test its own Deskbar host and talks to it in lines of text. SetUp prepares the bus, the
 * folders and the sound configuration; a test then calls StartHost before AddReplicant, Command,
 * Await or CountLines, since these all use fHost. The host and the program get the same
 * environment, so both work on the same settings and runtime folders under fFolder.
 */
#include "DesktopHost.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

namespace desktop_test {

namespace {

std::map<std::string, std::string> Environment(const std::string& folder)
{
	return {
	        {"XDG_CONFIG_HOME", folder + "/settings"},
	        {"NEWSPERCH_RUNTIME_DIR", folder + "/runtime"},
	        {"HOME", folder + "/home"},
	        {"BROWSER", "/bin/true"},
	        {"ALSA_CONFIG_PATH", folder + "/asound.conf"},
	        // The panel is all that these tests show the tray on.
	        {"DISPLAY", ""},
	};
}

} // namespace

void DesktopHost::SetUp()
{
	fBus = std::make_unique<PrivateBus>();
	ASSERT_FALSE(fBus->Address().empty()) << "no dbus-daemon";
	fFolder = std::make_unique<TemporaryFolder>("newsperch-desktop");
	ASSERT_FALSE(fFolder->Path().empty());
	std::string folder = fFolder->Path().string();
	for (const char* sub : {"/settings", "/runtime", "/home"})
		ASSERT_EQ(mkdir((folder + sub).c_str(), 0700), 0);
	// The temporary stream closes at the end of this statement, so the file is complete before a
	// host can start. The ! makes ALSA replace its own default instead of merging with it.
	std::ofstream(folder + "/asound.conf") << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
}

void DesktopHost::TearDown()
{
	// gtest runs TearDown even after a failed SetUp, so fHost may be null. The host is ended here,
	// before fFolder and fBus are destroyed.
	if (fHost != nullptr) {
		fHost->Signal(SIGTERM);
		fHost->Wait(10s);
		fHost.reset();
	}
}

void DesktopHost::WriteSettings(int port, int pollInterval)
{
	std::ofstream(SettingsFolder() + "/Tarnwick")
	        << "[Newsperch]\nPollInterval=" << pollInterval << "\nProxyPort=" << port
	        << "\nProxyServer=127.0.0.1\nProxyAuth=demo:demo\n";
}

void DesktopHost::StartHost()
{
	system_test::SubprocessOptions options;
	options.environment = Environment(fFolder->Path().string());
	fHost = std::make_unique<system_test::Subprocess>(
	        std::vector<std::string>{DESKBAR_HOST, "--front-end=both", "--record-launches"}, options);
	ASSERT_TRUE(fHost->NextLine(system_test::StartsWith({"ready"}))) << fHost->ErrorText();
}

void DesktopHost::AddReplicant()
{
	system_test::SubprocessOptions options;
	options.environment = Environment(fFolder->Path().string());
	system_test::Subprocess program({NEWSPERCH_PROGRAM}, options);
	std::optional<int> status = program.Wait(15s);
	// Wait gives a raw wait status, so WEXITSTATUS means something only once WIFEXITED holds. A
	// timeout, a signal and a non-zero exit all fail here.
	ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the program did not end well";
	Await({"added", "1", "Newsperch View"});
}

std::vector<std::string> DesktopHost::Await(const std::vector<std::string>& prefix, Clock::duration timeout)
{
	std::optional<std::string> line = fHost->NextLine(system_test::StartsWith(prefix), timeout);
	if (!line) {
		// Each word brings its own leading space: {"added", "1"} is reported as "no line added 1".
		std::string wanted;
		for (const std::string& word : prefix)
			wanted += " " + word;
		std::string all;
		for (const std::string& seen : fHost->OutputLines())
			all += seen + "\n";
		ADD_FAILURE() << "no line" << wanted << "; the host printed:\n"
		              << all << "and on standard error:\n"
		              << fHost->ErrorText();
		return {};
	}
	return system_test::Fields(*line);
}

void DesktopHost::Command(const std::string& line)
{
	ASSERT_TRUE(fHost->WriteLine(line));
}

// Counts what has been printed so far and does not wait, so Await a line that must be included
// first.
size_t DesktopHost::CountLines(const std::vector<std::string>& prefix) const
{
	auto match = system_test::StartsWith(prefix);
	size_t count = 0;
	for (const std::string& line : fHost->OutputLines())
		count += match(line) ? 1 : 0;
	return count;
}

} // namespace desktop_test
