#include <Settings.h>

#include <IniFaults.h>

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
// this thread.
struct Watch {
	std::string folder;
	int steps = 0;
	std::set<std::string> exposed;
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

// A umask that leaves new files readable by others, as many users have it, so that only the
// save itself can keep the credentials private.
class ScopedUmask {
public:
	explicit ScopedUmask(mode_t mask) : fSaved(umask(mask)) {}
	~ScopedUmask() { umask(fSaved); }
	ScopedUmask(const ScopedUmask&) = delete;
	ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
	mode_t fSaved;
};

class SettingsWriteTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (const char* value = getenv("XDG_CONFIG_HOME"))
			fSavedConfigHome = value;
		std::string pattern = (fs::temp_directory_path() / "settings_write_test.XXXXXX").string();
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fFolder = pattern;
		setenv("XDG_CONFIG_HOME", fFolder.c_str(), 1);
	}
	void TearDown() override
	{
		if (fSavedConfigHome)
			setenv("XDG_CONFIG_HOME", fSavedConfigHome->c_str(), 1);
		else
			unsetenv("XDG_CONFIG_HOME");
		fs::remove_all(fFolder);
	}

	std::optional<std::string> fSavedConfigHome;
	std::string fFolder;
};

} // namespace

bool IniFaults::Fail(Point point)
{
	if (armed != nullptr && point == Point::Output)
		Look(*armed);
	return false;
}

namespace {

// The store keeps the mode of the file it replaces; the credentials must never stand in a file
// that others may read, neither in the old file nor in the new one being written.
TEST_F(SettingsWriteTest, NoFileOthersCanReadWhileASaveWrites)
{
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

} // namespace
