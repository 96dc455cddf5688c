// Replacing a file: a private file only ever loses permissions, and the temporaries that a killed
// save left beside a file go with the next replacement of it.
#include "TestFolders.h"

#include <ReplaceFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kOld[] = "[Newsperch]\nProxyAuth=old:pw\n";
const char kNew[] = "[Newsperch]\nProxyAuth=new:pw\n";

bool Replace(const std::string& path, FileAccess access)
{
	return ReplaceFile(path.c_str(), access, [](FILE* stream) { return std::fputs(kNew, stream) >= 0; });
}

mode_t ModeOf(const std::string& path)
{
	struct stat info {};
	EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
	return info.st_mode & 07777;
}

TEST(ReplaceFileTest, OwnerOnlyTakesPermissionsAwayAndNeverAddsThem)
{
	struct Case {
		std::optional<mode_t> before;
		bool replaced;
		mode_t after;
	} cases[] = {
	        {std::nullopt, true, 0600}, {0600, true, 0600},  {0644, true, 0600},
	        {0666, true, 0600},         {0755, true, 0600},  {0200, true, 0200},
	        {0400, false, 0400},        {0444, false, 0400}, {0000, false, 0000},
	};
	TemporaryFolder folder;
	const std::string path = folder.File("settings");
	for (const Case& c : cases) {
		char name[16] = "missing";
		if (c.before)
			std::snprintf(name, sizeof name, "%04o", static_cast<unsigned>(*c.before));
		SCOPED_TRACE(name);
		unlink(path.c_str());
		if (c.before) {
			WriteFile(path, kOld);
			ASSERT_EQ(chmod(path.c_str(), *c.before), 0);
		}
		EXPECT_EQ(Replace(path, FileAccess::OwnerOnly), c.replaced);
		EXPECT_EQ(ModeOf(path), c.after);
		EXPECT_EQ(ReadFile(path), c.replaced ? kNew : kOld);
		EXPECT_EQ(folder.Listing(), "settings");
	}
}

// A save killed while it wrote leaves its temporary behind, with the whole old text in it; the
// next replacement of the same file removes it, and leaves every other file alone.
TEST(ReplaceFileTest, RemovesTemporariesThatEarlierReplacementsLeft)
{
	struct Leftover {
		const char* name;
		bool removed;
	} leftovers[] = {
	        {".settings.0123abcd~", true},
	        {".settings.deadbeef~", true},
	        {".settings.0123abc~", false},
	        {".settings.0123abcde~", false},
	        {".settings.0123ABCD~", false},
	        {".settings.0123abcd", false},
	        {"settings.0123abcd~", false},
	        {".other.0123abcd~", false},
	        // As the Deskbar host named its temporaries before, and nothing took them away.
	        {".settings.a6de31515ff9", true},
	        {".settings.a6de31515ff9~", false},
	        {".settings.a6de31515ff", false},
	};
	for (FileAccess access : {FileAccess::AsBefore, FileAccess::OwnerOnly}) {
		SCOPED_TRACE(access == FileAccess::AsBefore ? "as before" : "owner only");
		TemporaryFolder folder;
		WriteFile(folder.File("settings"), kOld);
		ASSERT_EQ(chmod(folder.File("settings").c_str(), 0600), 0);
		std::vector<std::string> kept = {"settings"};
		for (const Leftover& leftover : leftovers) {
			WriteFile(folder.File(leftover.name), kOld);
			if (!leftover.removed)
				kept.push_back(leftover.name);
		}
		// Not a leftover of a save: a folder, a link, and a temporary that a save still writes.
		ASSERT_EQ(mkdir(folder.File(".settings.00000000~").c_str(), 0700), 0);
		ASSERT_EQ(symlink("settings", folder.File(".settings.11111111~").c_str()), 0);
		WriteFile(folder.File(".settings.22222222~"), kOld);
		const int live = open(folder.File(".settings.22222222~").c_str(), O_RDONLY | O_CLOEXEC);
		ASSERT_GE(live, 0);
		ASSERT_EQ(flock(live, LOCK_EX), 0);
		kept.insert(kept.end(), {".settings.00000000~", ".settings.11111111~", ".settings.22222222~"});
		// Another user's file is never removed, whatever its name.
		if (geteuid() == 0) {
			WriteFile(folder.File(".settings.33333333~"), kOld);
			ASSERT_EQ(chown(folder.File(".settings.33333333~").c_str(), 65534, 65534), 0);
			kept.push_back(".settings.33333333~");
		}

		EXPECT_TRUE(Replace(folder.File("settings"), access));
		close(live);
		EXPECT_EQ(ReadFile(folder.File("settings")), kNew);
		std::sort(kept.begin(), kept.end());
		std::string expected;
		for (const std::string& name : kept)
			expected += (expected.empty() ? "" : " ") + name;
		EXPECT_EQ(folder.Listing(), expected);
	}
}

} // namespace
