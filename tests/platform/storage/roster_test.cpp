// The roster: finding this program by the signature in its own file (storage_fixture.rdef) and
// launching the browser and the sounds preferences, through recording hooks and, once, through
// a real $BROWSER that records its arguments.
#include <Entry.h>
#include <Message.h>
#include <Roster.h>
#include <RosterHost.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kOwnSignature[] = "application/x-vnd.Tarnwick.PlatformTest";

// Holds copies, so a record stays valid after the hook's arguments are gone.
struct Launch {
	std::string url;
	uint32 what;
};

// Installs a browser hook that records each launch, and restores the previous hook.
class RecordingBrowser {
public:
	// The given result is what the hook answers to each launch, which lets a test play a browser
	// that fails.
	explicit RecordingBrowser(status_t result = B_OK)
	{
		// The hook keeps a pointer to this object, so the object must stay where it was built
		// until the destructor removes the hook. That happens before fLaunches is destroyed.
		fToken = RosterHost::BrowserLaunches().Install(
		        [this, result](const char* url, const BMessage* message) {
			        fLaunches.push_back({url, message->what});
			        return result;
		        });
	}
	~RecordingBrowser() { RosterHost::BrowserLaunches().Remove(fToken); }
	const std::vector<Launch>& Launches() const { return fLaunches; }

private:
	int32 fToken = 0;
	std::vector<Launch> fLaunches;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
	ScopedEnv(const char* name, const char* value) : fName(name)
	{
		// The old value is copied at once, because setenv may invalidate the pointer that getenv
		// returned.
		if (const char* old = getenv(name))
			fOld = old;
		setenv(name, value, 1);
	}
	~ScopedEnv()
	{
		// A variable that was not set before is removed again, as an empty value is not the same
		// as none.
		if (fOld)
			setenv(fName.c_str(), fOld->c_str(), 1);
		else
			unsetenv(fName.c_str());
	}

private:
	std::string fName;
	std::optional<std::string> fOld;
};

BMessage UrlMessage(const char* url)
{
	BMessage message('NPOP');
	message.AddString("be:url", url);
	return message;
}

TEST(Roster, FindsThisProgramByItsSignature)
{
	// /proc/self/exe is a link, and the roster is expected to answer with the real path behind it.
	char own[PATH_MAX];
	ASSERT_NE(realpath("/proc/self/exe", own), nullptr);
	// The second spelling shows that signatures are compared without regard to case.
	for (const char* signature : {kOwnSignature, "APPLICATION/X-VND.TARNWICK.PLATFORMTEST"}) {
		SCOPED_TRACE(signature);
		entry_ref ref;
		ASSERT_EQ(be_roster->FindApp(signature, &ref), B_OK);
		EXPECT_STREQ(ref.path(), own);
	}
}

TEST(Roster, LeavesTheReferenceEmptyForAnUnknownSignature)
{
	entry_ref ref;
	// The reference starts out filled, so that finding it empty proves that the failed search
	// cleared it.
	ASSERT_EQ(ref.set_path("/some/stale/file"), B_OK);
	EXPECT_EQ(be_roster->FindApp("application/x-vnd.Nobody.Nothing", &ref), B_NAME_NOT_FOUND);
	EXPECT_TRUE(ref.is_empty());
	// A prefix of a known signature is no match.
	EXPECT_EQ(be_roster->FindApp("application/x-vnd.Tarnwick", &ref), B_NAME_NOT_FOUND);
	EXPECT_EQ(be_roster->FindApp(nullptr, &ref), B_BAD_VALUE);
	EXPECT_EQ(be_roster->FindApp(kOwnSignature, nullptr), B_BAD_VALUE);
}

TEST(Roster, HandsWebPagesToTheBrowser)
{
	const char* const urls[] = {
	        "http://www.wendra.example/",
	        "HTTPS://Host.example:8443/a/b?c=d&e=f#g",
	        // Shell syntax is nothing but characters here: no shell ever reads the URL.
	        "http://x.example/?a=$(touch${IFS}pwned);b=`id`|c",
	};
	for (const char* url : urls) {
		SCOPED_TRACE(url);
		// Made anew for each URL, so that the single launch expected below is the one of this
		// round.
		RecordingBrowser browser(B_OK);
		BMessage message = UrlMessage(url);
		// A value that no result should equal: a launch handled by a hook starts no process to
		// report, so it must become -1.
		team_id team = 12345;
		EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &message, &team), B_OK);
		EXPECT_EQ(team, -1);
		ASSERT_EQ(browser.Launches().size(), 1u);
		EXPECT_EQ(browser.Launches()[0].url, url);
		EXPECT_EQ(browser.Launches()[0].what, uint32('NPOP'));
	}
	// The hook's own status has to come back through Launch.
	RecordingBrowser failing(B_ERROR);
	BMessage message = UrlMessage("http://a.example/");
	EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &message), B_ERROR);
}

TEST(Roster, RefusesEverythingButWebPages)
{
	// A page needs the scheme http or https, two slashes and a host, and may hold no blanks or
	// control characters. The entries that begin with a dash matter because a browser could take
	// them for options.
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
	// One recorder serves all the rounds, since not one of these URLs may reach it.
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
	EXPECT_TRUE(browser.Launches().empty());
}

// Waits until `name` appears in `folder` by being renamed there, for at most `seconds`.
bool WaitForFile(const std::string& folder, const std::string& name, int seconds)
{
	int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
	if (watch < 0)
		return false;
	// The watch is set before the first look at the folder. A file that arrives in between is then
	// found by that look or wakes the poll; in the other order it could be missed until the time
	// runs out.
	inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	bool found = std::filesystem::exists(folder + "/" + name);
	while (!found && std::chrono::steady_clock::now() < deadline) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
		                                                                  std::chrono::steady_clock::now());
		// The remaining time was cut to whole milliseconds, so one is added: with 0.4 ms left,
		// poll waits 1 ms instead of returning at once over and over.
		pollfd fd = {watch, POLLIN, 0};
		if (poll(&fd, 1, int(left.count()) + 1) > 0) {
			char events[4096];
			// The events serve just to wake the loop, and their contents are ignored. They must be
			// read, or the next poll would return immediately; the descriptor is non-blocking, so
			// the read fails once the queue is empty.
			while (read(watch, events, sizeof(events)) > 0) {
			}
		}
		found = std::filesystem::exists(folder + "/" + name);
	}
	close(watch);
	return found;
}

TEST(Roster, StartsTheUsersBrowserWithoutAShell)
{
	// An array and not a pointer to a literal, because mkdtemp writes the final name over the X
	// characters.
	char pattern[] = "/tmp/roster_test.XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const std::string folder = pattern;
	const std::string script = folder + "/browser";
	{
		// Writes its argument count and arguments, one a line, then renames the file into place
		// so that the test sees it only whole.
		std::ofstream out(script);
		out << "#!/bin/sh\n"
		    << "printf '%s\\n' \"$#\" \"$@\" > \"$ROSTER_TEST_FOLDER/argv.tmp\"\n"
		    << "mv \"$ROSTER_TEST_FOLDER/argv.tmp\" \"$ROSTER_TEST_FOLDER/argv\"\n";
	}
	// The block above has closed the stream by now. Linux refuses to execute a file that is still
	// open for writing.
	ASSERT_EQ(chmod(script.c_str(), 0700), 0);
	ScopedEnv browser("BROWSER", script.c_str());
	// The script inherits this variable and learns from it where to leave its output.
	ScopedEnv where("ROSTER_TEST_FOLDER", folder.c_str());

	// A shell reading this would run touch and create the file pwned. ${IFS} takes the place of a
	// blank, which the roster would refuse in a URL.
	const char* url = "http://x.example/?a=$(touch${IFS}pwned);b=`touch${IFS}pwned`&c|touch";
	BMessage message = UrlMessage(url);
	team_id team = -1;
	ASSERT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &message, &team), B_OK);
	EXPECT_GT(team, 0);
	// Launch may return before the script has finished, so the test waits for the renamed file.
	ASSERT_TRUE(WaitForFile(folder, "argv", 20));
	std::ifstream in(folder + "/argv");
	std::stringstream text;
	text << in.rdbuf();
	// The count 1 shows that the URL arrived as a single argument, and the line after it that no
	// character was changed.
	EXPECT_EQ(text.str(), std::string("1\n") + url + "\n");
	EXPECT_FALSE(std::filesystem::exists(folder + "/pwned"));
	EXPECT_FALSE(std::filesystem::exists("pwned"));
	std::filesystem::remove_all(folder);
}

TEST(Roster, ReportsABrowserThatCannotBeStarted)
{
	ScopedEnv browser("BROWSER", "/nonexistent/browser");
	BMessage message = UrlMessage("http://a.example/");
	team_id team = 12345;
	// The failure to start the program has to be known by the time Launch returns, not just in the
	// child process.
	EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &message, &team), B_LAUNCH_FAILED);
	EXPECT_EQ(team, -1);
}

TEST(Roster, PresentsTheSoundsOnlyThroughTheHost)
{
	EXPECT_EQ(be_roster->Launch(B_SOUNDS_PREFERENCES_SIGNATURE), B_LAUNCH_FAILED);
	int calls = 0;
	const BMessage* seen = nullptr;
	// The hook refers to local variables, so it must be removed before they go out of scope. The
	// checks up to that point are EXPECTs, which do not leave the function early.
	const int32 token = RosterHost::SoundsPreferences().Install([&](const BMessage* message) {
		calls++;
		seen = message;
		return status_t(B_OK);
	});
	BMessage first('test');
	EXPECT_EQ(be_roster->Launch(B_SOUNDS_PREFERENCES_SIGNATURE), B_OK);
	EXPECT_EQ(be_roster->Launch(B_SOUNDS_PREFERENCES_SIGNATURE, &first), B_OK);
	EXPECT_EQ(calls, 2);
	// The hook receives the caller's own message, not a copy.
	EXPECT_EQ(seen, &first);
	RosterHost::SoundsPreferences().Remove(token);
	EXPECT_EQ(be_roster->Launch(B_SOUNDS_PREFERENCES_SIGNATURE), B_LAUNCH_FAILED);
}

TEST(Roster, FailsForProgramsItCannotStart)
{
	// The program's own signature can be found but not launched, so it fails differently from a
	// signature that is unknown.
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
