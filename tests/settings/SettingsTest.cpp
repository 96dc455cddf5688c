#include <Settings.h>

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kDefaultsText[] = "[Newsperch]\n"
                                 "PollInterval=600\n"
                                 "ProxyPort=80\n"
                                 "ProxyServer=\n"
                                 "ProxyAuth=\n"
                                 "\n";

struct Values {
	std::string server;
	std::string auth;
	uint32 port;
	uint32 poll;

	bool operator==(const Values&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Values& v)
{
	return out << "{\"" << v.server << "\", \"" << v.auth << "\", " << v.port << ", " << v.poll << "}";
}

Values Load()
{
	BString server("unset"), auth("unset");
	uint32 port = 1234567, poll = 7654321;
	LoadSettings(&server, &auth, &port, &poll);
	return {server.String(), auth.String(), port, poll};
}

void Save(const Values& v)
{
	SaveSettings(v.server.c_str(), v.auth.c_str(), v.port, v.poll);
}

// Every test gets a settings folder of its own; the user's real one is never touched.
class SettingsTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fSettings.Path().empty());
		fFolder = fSettings.Path().string();
		fPath = fFolder + "/Tarnwick";
	}

	void WriteFile(const std::string& text, mode_t mode = 0600)
	{
		fs::remove(fPath);
		::WriteFile(fPath, text);
		ASSERT_EQ(chmod(fPath.c_str(), mode), 0);
	}
	std::string ReadFile(const std::string& path) const { return ::ReadFile(path); }
	std::string ReadFile() const { return ReadFile(fPath); }
	mode_t Mode(const std::string& path) const
	{
		struct stat info;
		EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
		return info.st_mode & 07777;
	}

	// Names of the entries in the settings folder, sorted, joined by blanks.
	std::string Listing() const { return fSettings.Listing(); }

	PrivateSettingsFolder fSettings{"settings_test"};
	std::string fFolder;
	std::string fPath;
};

TEST_F(SettingsTest, LoadsStoredValuesOrDefaults)
{
	struct Case {
		const char* name;
		std::optional<std::string> file;
		Values want;
	} cases[] = {
	        {"no file", std::nullopt, {"", "", 80, 600}},
	        {"empty file", "", {"", "", 80, 600}},
	        {"other section only", "[Other]\nPollInterval=5\nProxyServer=x\n", {"", "", 80, 600}},
	        {"section name is case-sensitive", "[newsperch]\nPollInterval=5\n", {"", "", 80, 600}},
	        {"key names are case-sensitive", "[Newsperch]\npollinterval=5\nProxyport=8\n", {"", "", 80, 600}},
	        {"all four",
	         "[Newsperch]\nPollInterval=300\nProxyPort=3128\nProxyServer=proxy.example\nProxyAuth=user:pw\n",
	         {"proxy.example", "user:pw", 3128, 300}},
	        {"some keys missing", "[Newsperch]\nProxyPort=8080\nProxyAuth=u:p\n", {"", "u:p", 8080, 600}},
	        {"number not parsed", "[Newsperch]\nPollInterval=abc\nProxyPort=x1\n", {"", "", 80, 600}},
	        {"number then text", "[Newsperch]\nPollInterval=42x\n", {"", "", 80, 42}},
	        {"zero", "[Newsperch]\nPollInterval=0\nProxyPort=0\n", {"", "", 0, 0}},
	        {"negative as unsigned pattern",
	         "[Newsperch]\nProxyPort=-1\nPollInterval=-600\n",
	         {"", "", 4294967295u, 4294966696u}},
	        {"no range check", "[Newsperch]\nPollInterval=70000\n", {"", "", 80, 70000}},
	        {"comment cuts a text",
	         "[Newsperch]\nProxyAuth=user:pa ss;word\nProxyServer=  host  \n",
	         {"host", "user:pa ss", 80, 600}},
	        {"empty value is no value", "[Newsperch]\nProxyServer=\nPollInterval=\n", {"", "", 80, 600}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fs::remove(fPath);
		if (c.file)
			WriteFile(*c.file);
		EXPECT_EQ(Load(), c.want);
	}
}

TEST_F(SettingsTest, NullPlacesAreNotTouched)
{
	WriteFile("[Newsperch]\nPollInterval=300\nProxyPort=3128\nProxyServer=s\nProxyAuth=a\n");
	BString server("mine"), auth("mine");
	uint32 port = 1, poll = 2;
	LoadSettings(nullptr, nullptr, nullptr, &poll);
	EXPECT_EQ(poll, 300u);
	LoadSettings(&server, nullptr, &port, nullptr);
	EXPECT_STREQ(server.String(), "s");
	EXPECT_EQ(port, 3128u);
	EXPECT_STREQ(auth.String(), "mine");
	LoadSettings(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(SettingsTest, SaveWritesTheSettingsSection)
{
	struct Case {
		const char* name;
		std::optional<std::string> before;
		Values saved;
		std::string after;
	} cases[] = {
	        {"defaults into a missing file", std::nullopt, {"", "", 80, 600}, kDefaultsText},
	        {"numbers out of range into a missing file",
	         std::nullopt,
	         {"s", "a", 70000, 0},
	         "[Newsperch]\nProxyServer=s\nProxyAuth=a\n\n"},
	        {"range limits",
	         std::nullopt,
	         {"s", "a", 65535, 1},
	         "[Newsperch]\nPollInterval=1\nProxyPort=65535\nProxyServer=s\nProxyAuth=a\n\n"},
	        {"numbers out of range keep stored ones",
	         kDefaultsText,
	         {"p.example", "u:p", 0, 65536},
	         "[Newsperch]\nPollInterval=600\nProxyPort=80\nProxyServer=p.example\nProxyAuth=u:p\n\n"},
	        {"empty texts replace stored ones",
	         "[Newsperch]\nPollInterval=5\nProxyPort=6\nProxyServer=old\nProxyAuth=old\n",
	         {"", "", 0, 0},
	         "[Newsperch]\nPollInterval=5\nProxyPort=6\nProxyServer=\nProxyAuth=\n\n"},
	        {"credentials with a comment sign are saved whole",
	         std::nullopt,
	         {"h", "user:pa;ss", 0, 0},
	         "[Newsperch]\nProxyServer=h\nProxyAuth=user:pa;ss\n\n"},
	        {"other sections and keys keep their places",
	         "; comment\n[A]\nx=1\n\n[Newsperch]\nProxyAuth=old\nExtra=e\nPollInterval=300\n\n[B]\ny=2\n",
	         {"s", "a", 8080, 0},
	         "[A]\nx=1\n\n[Newsperch]\nProxyAuth=a\nExtra=e\nPollInterval=300\nProxyPort=8080\nProxyServer="
	         "s\n\n"
	         "[B]\ny=2\n\n"},
	        {"settings section appended after the others",
	         "[A]\nx=1\n",
	         {"", "", 80, 600},
	         std::string("[A]\nx=1\n\n") + kDefaultsText},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fs::remove(fPath);
		if (c.before)
			WriteFile(*c.before);
		Save(c.saved);
		EXPECT_EQ(ReadFile(), c.after);
	}
}

// The cases run in order on one file: a number left out keeps what the case before stored.
TEST_F(SettingsTest, SavedValuesLoadBack)
{
	struct Case {
		Values saved;
		Values loaded;
	} cases[] = {
	        {{"proxy.example", "user:secret", 3128, 300}, {"proxy.example", "user:secret", 3128, 300}},
	        {{"", "", 0, 0}, {"", "", 3128, 300}},
	        {{"p", "user:pa;ss", 70000, 65535}, {"p", "user:pa", 3128, 65535}},
	        {{" spaced ", "a b ", 1, 1}, {"spaced", "a b", 1, 1}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.saved);
		Save(c.saved);
		EXPECT_EQ(Load(), c.loaded);
	}
}

// Making the file private only takes permissions away: a file that its owner may not write is
// not written.
TEST_F(SettingsTest, SavedFileIsPrivateToItsOwner)
{
	struct Case {
		const char* name;
		std::optional<mode_t> before;
		mode_t after;
		const char* auth;
	} cases[] = {
	        {"missing file", std::nullopt, 0600, "user:pw"},   {"world-readable file", 0644, 0600, "user:pw"},
	        {"world-writable file", 0666, 0600, "user:pw"},    {"executable", 0700, 0600, "user:pw"},
	        {"read-only for its owner", 0400, 0400, "old:pw"}, {"read-only for all", 0444, 0400, "old:pw"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fs::remove(fPath);
		if (c.before)
			WriteFile("[Newsperch]\nProxyAuth=old:pw\n", *c.before);
		Save({"h", "user:pw", 80, 600});
		EXPECT_EQ(Mode(fPath), c.after);
		EXPECT_EQ(Load().auth, c.auth);
	}
}

// What the process writes to standard error while it lives, from the last Take on.
class StandardErrorCapture {
public:
	StandardErrorCapture() : fSink(std::tmpfile()), fSaved(dup(STDERR_FILENO))
	{
		std::fflush(stderr);
		if (fSink == nullptr || fSaved < 0 || dup2(fileno(fSink), STDERR_FILENO) < 0)
			ADD_FAILURE() << "standard error cannot be captured";
	}
	~StandardErrorCapture()
	{
		std::fflush(stderr);
		dup2(fSaved, STDERR_FILENO);
		close(fSaved);
		if (fSink != nullptr)
			std::fclose(fSink);
	}
	StandardErrorCapture(const StandardErrorCapture&) = delete;
	StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

	std::string Take()
	{
		std::fflush(stderr);
		std::string text;
		char buffer[512];
		ssize_t count;
		while (fSink != nullptr && (count = pread(fileno(fSink), buffer, sizeof buffer, fTaken)) > 0) {
			text.append(buffer, static_cast<size_t>(count));
			fTaken += count;
		}
		return text;
	}

private:
	FILE* fSink;
	int fSaved;
	off_t fTaken = 0;
};

// A settings file that cannot be read or written is said once when the trouble starts, with its
// reason, and once when it ends; a poll meanwhile says nothing.
TEST_F(SettingsTest, TroubleIsSaidWhenItStartsAndWhenItEnds)
{
	const std::string text = "[Newsperch]\nProxyAuth=old:pw\n";
	// Whatever an earlier test in this process left, loads and saves work now.
	WriteFile(text);
	Load();
	Save({"h", "user:pw", 80, 600});

	const std::function<void()> save = [&] { Save({"h", "user:pw", 80, 600}); };
	const std::string cannotRead = "settings: cannot read " + fPath + ": ";
	const std::string cannotSave = "settings: cannot save to " + fPath + ": ";
	struct Step {
		const char* name;
		std::function<void()> act;
		std::string said;
	} steps[] = {
	        {"a load that works", [&] { Load(); }, ""},
	        {"a folder at the path",
	         [&] {
		         fs::remove(fPath);
		         fs::create_directory(fPath);
		         Load();
	         },
	         cannotRead + "not a regular file; using the defaults\n"},
	        {"the next loads",
	         [&] {
		         Load();
		         Load();
	         },
	         ""},
	        {"a save", save, cannotSave + "not a regular file; nothing was stored\n"},
	        {"the next save", save, ""},
	        {"a file that its owner may only read",
	         [&] {
		         fs::remove(fPath);
		         WriteFile(text, 0400);
		         Load();
	         },
	         "settings: " + fPath + " can be read again\n"},
	        {"a save into it", save, cannotSave + "read-only for its owner; nothing was stored\n"},
	        {"the next save", save, ""},
	        {"the file writable again",
	         [&] {
		         ASSERT_EQ(chmod(fPath.c_str(), 0600), 0);
		         save();
	         },
	         "settings: " + fPath + " can be saved again\n"},
	        {"loads and saves that work",
	         [&] {
		         Load();
		         save();
		         Load();
	         },
	         ""},
	        {"the file gone",
	         [&] {
		         fs::remove(fPath);
		         Load();
	         },
	         ""},
	};
	StandardErrorCapture said;
	for (const Step& step : steps) {
		SCOPED_TRACE(step.name);
		step.act();
		EXPECT_EQ(said.Take(), step.said);
	}
}

// Loads run on several threads at once: the first of them to meet the trouble says so, and only it.
TEST_F(SettingsTest, TroubleIsSaidOnceByLoadsOnManyThreads)
{
	Load();
	ASSERT_TRUE(fs::create_directory(fPath));
	StandardErrorCapture said;
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++)
		threads.emplace_back([&] {
			for (int i = 0; i < 20; i++)
				Load();
		});
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(said.Take(), "settings: cannot read " + fPath + ": not a regular file; using the defaults\n");
	fs::remove(fPath);
	Load();
	EXPECT_EQ(said.Take(), "settings: " + fPath + " can be read again\n");
}

// Opening a named pipe for reading waits for a writer: a load or a save must never do that. The
// call runs on a thread of its own; one that hangs is released by opening the pipe's other end.
TEST_F(SettingsTest, NamedPipeAtThePathCountsAsNoFile)
{
	ASSERT_EQ(mkfifo(fPath.c_str(), 0600), 0);
	const auto finishes = [&](const std::function<void()>& call) {
		std::packaged_task<void()> task(call);
		std::future<void> done = task.get_future();
		std::thread thread(std::move(task));
		const bool inTime = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
		for (int i = 0; i < 100 && done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready;
		     i++) {
			const int writer = open(fPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
			if (writer >= 0)
				close(writer);
		}
		thread.join();
		return inTime;
	};
	Values loaded;
	EXPECT_TRUE(finishes([&] { loaded = Load(); }));
	EXPECT_EQ(loaded, (Values{"", "", 80, 600}));
	EXPECT_TRUE(finishes([&] { Save({"h", "user:pw", 3128, 300}); }));
	struct stat info;
	ASSERT_EQ(lstat(fPath.c_str(), &info), 0);
	EXPECT_TRUE(S_ISFIFO(info.st_mode));
	EXPECT_EQ(Listing(), "Tarnwick");
}

// A save killed at any moment leaves at most a temporary behind, and the next save removes it:
// an old password must not outlive its change in a forgotten copy. A child process saves in a
// loop and is killed while it runs, again and again.
TEST_F(SettingsTest, AKilledSaveLeavesNoTemporaryAfterTheNextSave)
{
	const Values mine{"proxy.example", "user:new", 3128, 300};
	Save(mine);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	for (int round = 0; round < 40 && std::chrono::steady_clock::now() < deadline; round++) {
		SCOPED_TRACE(round);
		int ready[2];
		ASSERT_EQ(pipe(ready), 0);
		const pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			close(ready[0]);
			for (uint32 i = 1;; i++) {
				SaveSettings("proxy.example", "user:old", 3128, i % 65535 + 1);
				if (write(ready[1], "s", 1) != 1)
					_exit(1);
			}
		}
		close(ready[1]);
		// The kill lands somewhere in the save after the round's first few.
		for (int saves = 0; saves <= round % 3; saves++) {
			struct pollfd event = {ready[0], POLLIN, 0};
			char byte;
			if (poll(&event, 1, 5000) != 1 || read(ready[0], &byte, 1) != 1)
				ADD_FAILURE() << "the saving child stalled";
		}
		kill(child, SIGKILL);
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		close(ready[0]);

		Save(mine);
		EXPECT_EQ(Listing(), "Tarnwick");
		EXPECT_EQ(Load(), mine);
	}
}

TEST_F(SettingsTest, FolderAtThePathIsLeftAlone)
{
	ASSERT_TRUE(fs::create_directory(fPath));
	ASSERT_EQ(chmod(fPath.c_str(), 0755), 0);
	EXPECT_EQ(Load(), (Values{"", "", 80, 600}));
	Save({"h", "user:pw", 3128, 300});
	EXPECT_TRUE(fs::is_directory(fPath));
	EXPECT_EQ(Mode(fPath), 0755u);
	EXPECT_TRUE(fs::is_empty(fPath));
	EXPECT_EQ(Load(), (Values{"", "", 80, 600}));
}

TEST_F(SettingsTest, SaveCreatesNoFolder)
{
	const std::string missing = fFolder + "/missing";
	EnvironmentValue noFolder("XDG_CONFIG_HOME", missing);
	Save({"h", "user:pw", 3128, 300});
	EXPECT_FALSE(fs::exists(missing));
	EXPECT_EQ(Load(), (Values{"", "", 80, 600}));
}

TEST_F(SettingsTest, LinksAreFollowedOnlyToAnExistingFile)
{
	// A link to a file: the file behind it is rewritten and made private; the link stays.
	const std::string target = fFolder + "/real";
	std::ofstream(target) << "[Other]\nk=v\n";
	ASSERT_EQ(chmod(target.c_str(), 0644), 0);
	fs::create_symlink(target, fPath);
	Save({"h", "user:pw", 3128, 300});
	EXPECT_TRUE(fs::is_symlink(fPath));
	EXPECT_EQ(Mode(target), 0600u);
	EXPECT_EQ(ReadFile(target), "[Other]\nk=v\n\n[Newsperch]\nPollInterval=300\nProxyPort=3128\n"
	                            "ProxyServer=h\nProxyAuth=user:pw\n\n");

	// A dangling link: nothing is created behind it and nothing is stored.
	fs::remove(fPath);
	const std::string nowhere = fFolder + "/nowhere";
	fs::create_symlink(nowhere, fPath);
	Save({"h", "user:pw", 3128, 300});
	EXPECT_TRUE(fs::is_symlink(fPath));
	EXPECT_FALSE(fs::exists(nowhere));
}

// A save replaces the file whole, so a load on another thread meanwhile reads the old settings or
// the new ones, never a cut file that would give defaults.
TEST_F(SettingsTest, LoadDuringSaveSeesOldOrNewValues)
{
	const Values first{"first.example", "one:pw", 3128, 300};
	const Values second{"second.example", "two:pw", 8080, 900};
	Save(first);

	using Clock = std::chrono::steady_clock;
	const auto deadline = Clock::now() + std::chrono::seconds(5);
	constexpr int kSaves = 400;
	std::atomic<bool> saving{true};
	std::atomic<int> loads{0}, torn{0};

	std::thread loader([&] {
		while (saving.load() && Clock::now() < deadline) {
			Values got = Load();
			if (!(got == first) && !(got == second))
				torn++;
			loads++;
		}
	});
	for (int i = 0; i < kSaves && Clock::now() < deadline; i++)
		Save(i % 2 == 0 ? second : first);
	saving = false;
	loader.join();

	EXPECT_GT(loads.load(), 0);
	EXPECT_EQ(torn.load(), 0) << "of " << loads.load() << " loads";
}

} // namespace
