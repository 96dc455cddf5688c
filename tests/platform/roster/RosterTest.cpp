// The roster: finding this program by the signature in its own file (PlatformTest.rdef) and
// launching the browser and the sounds preferences, through recording hooks and, once, through
// a real $BROWSER that records its arguments.
#include <Entry.h>
#include <Message.h>
#include <Roster.h>
#include <RosterHost.h>

#include "HookRecorder.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Has to match the signature stored in this program's own file, because the tests below look the
// program up by it.
constexpr char kOwnSignature[] = "application/x-vnd.Tarnwick.PlatformTest";

// What one launch handed to the hook. The URL is copied into a string, so a record stays readable
// after the caller's message is gone.
struct Launch {
	std::string url;
	uint32 what;
};

// Stands in for the user's browser: records each launch and answers it with `result`.
struct RecordingBrowser : HookRecorder<RosterHost::BrowserLaunchHook, Launch> {
	// `result` is the hook's answer, which the tests expect back from Launch unchanged.
	explicit RecordingBrowser(status_t result = B_OK)
	    : HookRecorder(
	              RosterHost::BrowserLaunches(),
	              [](const char* url, const BMessage* message) {
		              // Reads `message` without a null check. That holds because a launch without
		              // a message has to be refused before the hook is reached.
		              return Launch{url, message->what};
	              },
	              result)
	{
	}
};

BMessage UrlMessage(const char* url)
{
	// The code means nothing to the roster tests beyond being recognisable:
	// HandsWebPagesToTheBrowser checks that the hook sees the same one.
	BMessage message('NPOP');
	message.AddString("be:url", url);
	return message;
}

TEST(RosterTest, FindsThisProgramByItsSignature)
{
	char own[PATH_MAX];
	// Resolves the link to an absolute path free of symbolic links, the form in which FindApp's
	// answer is compared.
	ASSERT_NE(realpath("/proc/self/exe", own), nullptr);
	// The second spelling differs only in case, so a lookup that compares case would fail here.
	for (const char* signature : {kOwnSignature, "APPLICATION/X-VND.TARNWICK.PLATFORMTEST"}) {
		SCOPED_TRACE(signature);
		entry_ref ref;
		ASSERT_EQ(be_roster->FindApp(signature, &ref), B_OK);
		EXPECT_STREQ(ref.path(), own);
	}
}

TEST(RosterTest, LeavesTheReferenceEmptyForAnUnknownSignature)
{
	entry_ref ref;
	// The stale path makes the check below meaningful: a failed lookup has to clear the reference,
	// not merely leave it alone.
	ASSERT_EQ(ref.set_path("/some/stale/file"), B_OK);
	EXPECT_EQ(be_roster->FindApp("application/x-vnd.Nobody.Nothing", &ref), B_NAME_NOT_FOUND);
	EXPECT_TRUE(ref.is_empty());
	// A prefix of a known signature is no match.
	EXPECT_EQ(be_roster->FindApp("application/x-vnd.Tarnwick", &ref), B_NAME_NOT_FOUND);
	EXPECT_EQ(be_roster->FindApp(nullptr, &ref), B_BAD_VALUE);
	EXPECT_EQ(be_roster->FindApp(kOwnSignature, nullptr), B_BAD_VALUE);
}

TEST(RosterTest, HandsWebPagesToTheBrowser)
{
	const char* const urls[] = {
	        "http://www.wendra.example/",
	        "HTTPS://Host.example:8443/a/b?c=d&e=f#g",
	        // Shell syntax is nothing but characters here: no shell ever reads the URL.
	        "http://x.example/?a=$(touch${IFS}pwned);b=`id`|c",
	};
	for (const char* url : urls) {
		SCOPED_TRACE(url);
		// A new recorder for each URL, so that the count of one below covers this launch alone.
		RecordingBrowser browser(B_OK);
		BMessage message = UrlMessage(url);
		// An arbitrary value that Launch has to overwrite. A launch answered by a hook yields no
		// process id, hence -1 even on success.
		team_id team = 12345;
		EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &message, &team), B_OK);
		EXPECT_EQ(team, -1);
		ASSERT_EQ(browser.Records().size(), 1u);
		EXPECT_EQ(browser.Records()[0].url, url);
		EXPECT_EQ(browser.Records()[0].what, uint32('NPOP'));
	}
	RecordingBrowser failing(B_ERROR);
	BMessage message = UrlMessage("http://a.example/");
	EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &message), B_ERROR);
}

TEST(RosterTest, RefusesEverythingButWebPages)
{
	const char* const urls[] = {
	        "",
	        "file:///etc/passwd",
	        "javascript:alert(1)",
	        "-remote",
	        "--new-window=http://a.example/",
	        "ftp://a.example/",
	        "http:/a.example/",
	        "http://",
	        "https://",
	        "http:///etc/passwd",
	        "http://a.example/with blank",
	        "http://a.example/\ttab",
	        "http://a.example/\nnewline",
	        "http://a.example/\x7f",
	        "httpx://a.example/",
	};
	// Answers B_OK, so a B_BAD_VALUE below can only come from the roster's own check. It outlives
	// the loop, and the final check for no records therefore covers every URL as well as the two
	// launches without one.
	RecordingBrowser browser;
	for (const char* url : urls) {
		SCOPED_TRACE(url);
		BMessage message = UrlMessage(url);
		team_id team = 12345;
		EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &message, &team), B_BAD_VALUE);
		EXPECT_EQ(team, -1);
	}
	BMessage noUrl('NPOP');
	EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &noUrl), B_BAD_VALUE);
	EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, nullptr), B_BAD_VALUE);
	EXPECT_TRUE(browser.Records().empty());
}

// Waits until `name` appears in `folder` by being renamed there, for at most `seconds`.
bool WaitForFile(const std::string& folder, const std::string& name, int seconds)
{
	// Non-blocking, so that the loop which drains the events ends once the queue is empty instead
	// of waiting for more.
	int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
	if (watch < 0)
		return false;
	// The watch has to be in place before the first look at the folder. In the other order, a file
	// arriving between the two steps would raise no event, and poll would sleep until the
	// deadline.
	inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	bool found = std::filesystem::exists(folder + "/" + name);
	while (!found && std::chrono::steady_clock::now() < deadline) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
		                                                                  std::chrono::steady_clock::now());
		pollfd fd = {watch, POLLIN, 0};
		// The cast to milliseconds cuts off fractions: with 0.4 ms left, `left` is 0. Adding 1
		// makes poll sleep briefly instead of spinning.
		if (poll(&fd, 1, int(left.count()) + 1) > 0) {
			char events[4096];
			// The events are thrown away unread, only to let the next poll sleep again. An event
			// for another file, such as argv.tmp, just leads to one more look at the folder.
			while (read(watch, events, sizeof(events)) > 0) {
			}
		}
		found = std::filesystem::exists(folder + "/" + name);
	}
	close(watch);
	return found;
}

TEST(RosterTest, StartsTheUsersBrowserWithoutAShell)
{
	TemporaryFolder temporary("roster-test");
	ASSERT_FALSE(temporary.Path().empty());
	const std::string folder = temporary.Path().string();
	// Writes its argument count and arguments, one a line, then renames the file into place so
	// that the test sees it only whole.
	const std::string script =
	        temporary.Write("browser", "#!/bin/sh\n"
	                                   "printf '%s\\n' \"$#\" \"$@\" > \"$ROSTER_TEST_FOLDER/argv.tmp\"\n"
	                                   "mv \"$ROSTER_TEST_FOLDER/argv.tmp\" \"$ROSTER_TEST_FOLDER/argv\"\n");
	// The script is executed directly, so it needs the execute bit.
	ASSERT_EQ(chmod(script.c_str(), 0700), 0);
	EnvironmentValue browser("BROWSER", script);
	// The script finds the folder through this variable, which it inherits from the test's
	// environment.
	EnvironmentValue where("ROSTER_TEST_FOLDER", folder);

	// If a shell expanded this, `touch` would create a file called "pwned". ${IFS} takes the place
	// of a blank, since a URL with a real blank is refused before any launch.
	const char* url = "http://x.example/?a=$(touch${IFS}pwned);b=`touch${IFS}pwned`&c|touch";
	BMessage message = UrlMessage(url);
	team_id team = -1;
	// No recorder is installed here, so the launch goes through to $BROWSER and yields a real
	// process id.
	ASSERT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &message, &team), B_OK);
	EXPECT_GT(team, 0);
	ASSERT_TRUE(WaitForFile(folder, "argv", 20));
	// The leading 1 is the script's argument count: the URL arrived as a single argument, neither
	// split nor expanded.
	EXPECT_EQ(ReadFile(temporary.File("argv")), std::string("1\n") + url + "\n");
	// Looks in the test's folder and in the working directory, as a relative name would be created
	// in the latter.
	EXPECT_FALSE(std::filesystem::exists(temporary.File("pwned")));
	EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(RosterTest, ReportsABrowserThatCannotBeStarted)
{
	EnvironmentValue browser("BROWSER", "/nonexistent/browser");
	BMessage message = UrlMessage("http://a.example/");
	team_id team = 12345;
	EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &message, &team), B_LAUNCH_FAILED);
	EXPECT_EQ(team, -1);
}

TEST(RosterTest, PresentsTheSoundsOnlyThroughTheHost)
{
	// Without a hook there is nothing to present the preferences, so the launch fails.
	EXPECT_EQ(be_roster->Launch(B_SOUNDS_PREFERENCES_SIGNATURE), B_LAUNCH_FAILED);
	{
		// Keeps the message pointers themselves, so the comparison below is by address: null for
		// the launch without a message, then `first` itself.
		HookRecorder<RosterHost::SoundsPreferencesHook, const BMessage*> sounds(
		        RosterHost::SoundsPreferences(), [](const BMessage* message) { return message; },
		        status_t(B_OK));
		BMessage first('test');
		EXPECT_EQ(be_roster->Launch(B_SOUNDS_PREFERENCES_SIGNATURE), B_OK);
		EXPECT_EQ(be_roster->Launch(B_SOUNDS_PREFERENCES_SIGNATURE, &first), B_OK);
		EXPECT_EQ(sounds.Records(), (std::vector<const BMessage*>{nullptr, &first}));
	}
	// The recorder went out of scope with the block, and the failure from the start of the test
	// has to be back.
	EXPECT_EQ(be_roster->Launch(B_SOUNDS_PREFERENCES_SIGNATURE), B_LAUNCH_FAILED);
}

TEST(RosterTest, FailsForProgramsItCannotStart)
{
	// An unknown signature and a known program that is not launched give different errors: this
	// program is found by its signature, yet the answer is B_LAUNCH_FAILED.
	const struct {
		const char* signature;
		status_t want;
	} cases[] = {
	        {"application/x-vnd.Nobody.Nothing", B_NAME_NOT_FOUND},
	        {kOwnSignature, B_LAUNCH_FAILED},
	        {nullptr, B_BAD_VALUE},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.signature != nullptr ? c.signature : "(null)");
		team_id team = 12345;
		EXPECT_EQ(be_roster->Launch(c.signature, nullptr, &team), c.want);
		EXPECT_EQ(team, -1);
	}
}

} // namespace
