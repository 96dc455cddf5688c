#include <Settings.h>

#include <IniFaults.h>
#include <IniFile.h>

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// What the settings folder showed at the engine's output steps, while a watch was armed on
// this thread; and, when failAllocation is n > 0, the engine's n-th allocation fails.
struct Watch {
	std::string folder;
	int steps = 0;
	std::set<std::string> exposed;
	int failAllocation = 0;
	int allocations = 0;
};

thread_local Watch* armed = nullptr;

void Look(Watch& watch)
{
	watch.steps++;
	DIR* folder = opendir(watch.folder.c_str());
	if (folder == nullptr) {
		watch.exposed.insert("(the folder cannot be read)");
		return;
	}
	while (const dirent* entry = readdir(folder)) {
		const std::string path = watch.folder + "/" + entry->d_name;
		struct stat info;
		if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
			char mode[8];
			std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
			watch.exposed.insert(std::string(entry->d_name) + " with mode " + mode);
		}
	}
	closedir(folder);
}

class ScopedWatch {
public:
	explicit ScopedWatch(Watch* watch) { armed = watch; }
	~ScopedWatch() { armed = nullptr; }
	ScopedWatch(const ScopedWatch&) = delete;
	ScopedWatch& operator=(const ScopedWatch&) = delete;
};

class SettingsWriteTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fSettings.Path().empty());
		fFolder = fSettings.Path().string();
	}

	PrivateSettingsFolder fSettings{"settings_write_test"};
	std::string fFolder;
};

} // namespace

bool IniFaults::Fail(Point point)
{
	if (armed == nullptr)
		return false;
	if (point == Point::Output)
		Look(*armed);
	return point == Point::Allocation && ++armed->allocations == armed->failAllocation;
}

namespace {

// The store keeps the mode of the file it replaces; the credentials must never stand in a file
// that others may read, neither in the old file nor in the new one being written.
TEST_F(SettingsWriteTest, NoFileOthersCanReadWhileASaveWrites)
{
	// A umask that leaves new files readable by others, as many users have it, so that only the
	// save itself can keep the credentials private.
	ScopedUmask mask(022);
	struct Case {
		const char* name;
		std::optional<mode_t> before;
	} cases[] = {
	        {"missing file", std::nullopt},
	        {"world-readable file", 0644},
	        {"group-readable file", 0640},
	        {"world-writable file", 0666},
	};
	const std::string path = fFolder + "/Tarnwick";
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fs::remove(path);
		if (c.before) {
			std::ofstream(path) << "[Newsperch]\nProxyAuth=old:pw\n";
			ASSERT_EQ(chmod(path.c_str(), *c.before), 0);
		}
		Watch watch;
		watch.folder = fFolder;
		{
			ScopedWatch scope(&watch);
			SaveSettings("proxy.example", "user:secret", 3128, 300);
		}
		EXPECT_GT(watch.steps, 0) << "the save wrote nothing";
		EXPECT_EQ(watch.exposed, std::set<std::string>{});
		BString auth;
		LoadSettings(nullptr, &auth, nullptr, nullptr);
		EXPECT_STREQ(auth.String(), "user:secret");
	}
}

// A heap that runs out anywhere in a load or a save makes the call pass the engine's exception
// on, having released what it held; the file is then the old one or the new one, whole and
// private, and no temporary is left behind.
TEST_F(SettingsWriteTest, ExhaustedHeapPassesTheExceptionAndKeepsTheFileWhole)
{
	const std::string path = fFolder + "/Tarnwick";
	const std::string before = "[Newsperch]\nPollInterval=300\nProxyAuth=old:pw\n";
	const std::string after = "[Newsperch]\nPollInterval=900\nProxyAuth=new:pw\nProxyPort=8080\n"
	                          "ProxyServer=proxy.example\n\n";
	bool finished = false;
	int failedSaves = 0;
	for (int n = 1; n < 1000 && !finished; n++) {
		SCOPED_TRACE(testing::Message() << "allocation " << n);
		fs::remove(path);
		std::ofstream(path) << before;
		ASSERT_EQ(chmod(path.c_str(), 0600), 0);

		Watch watch;
		watch.folder = fFolder;
		watch.failAllocation = n;
		bool threw = false;
		{
			ScopedWatch scope(&watch);
			try {
				SaveSettings("proxy.example", "new:pw", 8080, 900);
			} catch (const IniFile::EInsufficientMemory&) {
				threw = true;
			}
		}
		finished = !threw;
		failedSaves += threw;
		EXPECT_EQ(threw, watch.allocations >= n) << "a failed allocation and only that throws";

		const std::string text = ReadFile(path);
		EXPECT_EQ(text, threw ? before : after);
		EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
		size_t entries = 0;
		for (const fs::directory_entry& entry : fs::directory_iterator(fFolder)) {
			EXPECT_EQ(entry.path().filename(), "Tarnwick");
			entries++;
		}
		EXPECT_EQ(entries, 1u);

		watch = Watch{};
		watch.failAllocation = n;
		BString auth;
		threw = false;
		{
			ScopedWatch scope(&watch);
			try {
				LoadSettings(nullptr, &auth, nullptr, nullptr);
			} catch (const IniFile::EInsufficientMemory&) {
				threw = true;
			}
		}
		if (!threw) {
			EXPECT_STREQ(auth.String(), text == after ? "new:pw" : "old:pw");
		}
	}
	EXPECT_TRUE(finished) << "the save never ran to its end";
	EXPECT_GT(failedSaves, 0) << "no allocation of a save was made to fail";
}

} // namespace
