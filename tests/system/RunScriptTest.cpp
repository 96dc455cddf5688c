// `make run` after the build: the script starts the demo feed, the host and the program on private
// folders, and Ctrl-C stops all it started.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "HostLines.h"
#include "LoopbackSocket.h"
#include "Subprocess.h"
#include "TestFolders.h"

namespace system_test {
namespace {

using namespace std::chrono_literals;
using host_lines::Fields;
using host_lines::StartsWith;

bool Accepts(int port)
{
	int fd = loopback::Connect(port);
	if (fd >= 0)
		close(fd);
	return fd >= 0;
}

// A local X display name that no server on this machine answers.
std::string SilentDisplay()
{
	for (int number = 4000;; number++) {
		if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
			return ":" + std::to_string(number);
	}
}

TEST(RunScriptTest, StartsTheTrayOnTheDemoFeedAndCtrlCStopsEverything)
{
	// What the person's session offers: whatever the test runs in, and a $DISPLAY left over from
	// a session that has gone, which must not keep the demo from printing its lines.
	const std::map<std::string, std::string> sessions[] = {{}, {{"DISPLAY", SilentDisplay()}}};
	for (const auto& session : sessions) {
		SCOPED_TRACE(session.empty() ? "as the test runs" : "DISPLAY=" + session.at("DISPLAY"));
		TemporaryFolder home("newsperch-run");
		ASSERT_FALSE(home.Path().empty());
		const std::string user = home.Path().string();
		SubprocessOptions options;
		options.ownProcessGroup = true;
		// The person's own folders: the demo must leave them alone.
		options.environment = {{"HOME", user},
		                       {"XDG_CONFIG_HOME", user + "/config"},
		                       {"DEMO_EVERY", "1"},
		                       {"DEMO_POLL", "2"},
		                       {"NEWSPERCH_RUNTIME_DIR", user + "/runtime"}};
		options.environment.insert(session.begin(), session.end());
		Subprocess run({"/bin/sh", RUN_SCRIPT, BUILD_FOLDER}, options);

		ASSERT_TRUE(run.NextLine(StartsWith({"added", "1", "Newsperch View"}), 20s)) << run.ErrorText();
		EXPECT_TRUE(run.NextLine(StartsWith({"sound", "Newsperch"}), 10s)) << run.ErrorText();
		EXPECT_TRUE(run.WaitForError("newsperch exited with 0")) << run.ErrorText();

		std::smatch banner;
		std::string errors = run.ErrorText();
		ASSERT_TRUE(std::regex_search(errors, banner,
		                              std::regex("127\\.0\\.0\\.1:([0-9]+) \\(its log: (.*)/feed\\.log\\)")))
		        << errors;
		int port = std::stoi(banner[1]);
		std::string work = banner[2];
		EXPECT_TRUE(Accepts(port));

		// Ctrl-C in the terminal: the whole foreground group gets SIGINT.
		run.Signal(SIGINT, true);
		std::optional<int> status = run.Wait(15s);
		ASSERT_TRUE(status) << "the script did not end";
		EXPECT_TRUE(run.NextLine(StartsWith({"stopped"}), 5s));
		EXPECT_FALSE(std::filesystem::exists(work)) << work;
		EXPECT_FALSE(Accepts(port));
		EXPECT_TRUE(std::filesystem::is_empty(user)) << "the demo wrote into the user's folders";
	}
}

} // namespace
} // namespace system_test
