/*
 * Checks which folder find_directory derives from XDG_CONFIG_HOME, HOME and the password database,
 * what it does with bad arguments, and when it creates folders. Each test sets the variables
 * through the fixture, calls find_directory with a local buffer, then compares the path or looks
 * at the file system. The environment is shared by the whole process, so the variables have to be
 * set before the call that depends on them.
 */
#include <FindDirectory.h>

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

class FindDirectoryTest : public testing::Test {
protected:
	// A fatal failure here makes gtest skip the test body. With an empty fRoot, the tests would
	// otherwise work on paths such as "/a" at the root of the file system.
	void SetUp() override { ASSERT_FALSE(fFolder.Path().empty()); }

	// The home of the real user id, read without regard to HOME, as the expected value when HOME
	// is of no use.
	std::string PasswordHome() const { return getpwuid(getuid())->pw_dir; }

	EnvironmentValue fConfigHome{"XDG_CONFIG_HOME"};
	EnvironmentValue fHome{"HOME"};
	TemporaryFolder fFolder{"find-directory-test"};
	// Members are initialised in the order of declaration, so this has to stay below fFolder.
	const std::string fRoot = fFolder.Path().string();
};

TEST_F(FindDirectoryTest, SettingsFolderFollowsTheEnvironment)
{
	const std::string passwordHome = PasswordHome();
	struct Case {
		// nullopt leaves the variable unset, while "" sets it to nothing; both fall through. An
		// absolute XDG_CONFIG_HOME wins, then an absolute HOME plus "/.config", then the password
		// home. Trailing slashes go, but a lone "/" stays: HOME "/" gives "/.config".
		std::optional<std::string> configHome;
		std::optional<std::string> home;
		std::string want;
	} cases[] = {
	        {"/srv/conf", "/home/u", "/srv/conf"},
	        {"/srv/conf//", "/home/u", "/srv/conf"},
	        {"relative/conf", "/home/u", "/home/u/.config"},
	        {"", "/home/u", "/home/u/.config"},
	        {std::nullopt, "/home/u/", "/home/u/.config"},
	        {std::nullopt, "/", "/.config"},
	        {"/", "/home/u", "/"},
	        {std::nullopt, std::nullopt, passwordHome + "/.config"},
	        {std::nullopt, "", passwordHome + "/.config"},
	        {std::nullopt, "home/u", passwordHome + "/.config"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "XDG_CONFIG_HOME=" << c.configHome.value_or("(unset)")
		                                << " HOME=" << c.home.value_or("(unset)"));
		fConfigHome.Set(c.configHome);
		fHome.Set(c.home);
		char path[256];
		ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, path, sizeof path), B_OK);
		EXPECT_EQ(std::string(path), c.want);
	}
}

TEST_F(FindDirectoryTest, UserFolderIsTheHome)
{
	// Set only to show that it has no influence on the user folder.
	fConfigHome.Set("/srv/conf");
	fHome.Set("/home/u");
	char path[64];
	ASSERT_EQ(find_directory(B_USER_DIRECTORY, path, sizeof path), B_OK);
	EXPECT_STREQ(path, "/home/u");
	fHome.Set(std::nullopt);
	ASSERT_EQ(find_directory(B_USER_DIRECTORY, path, sizeof path), B_OK);
	EXPECT_EQ(std::string(path), PasswordHome());
}

TEST_F(FindDirectoryTest, RefusesBadArgumentsWithoutWriting)
{
	fConfigHome.Set("/srv/conf");
	char path[16];
	// The fill reveals a write by a call that fails.
	memset(path, 'x', sizeof path);
	// "/srv/conf" and its NUL need 10 bytes.
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, path, 9), B_BAD_VALUE);
	EXPECT_EQ(path[0], 'x');
	EXPECT_EQ(find_directory(static_cast<directory_which>(-1), path, sizeof path), B_BAD_VALUE);
	EXPECT_EQ(path[0], 'x');
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, nullptr, 64), B_BAD_VALUE);
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, path, 0), B_BAD_VALUE);
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, path, 10), B_OK);
	EXPECT_STREQ(path, "/srv/conf");
}

TEST_F(FindDirectoryTest, CreatesOnlyWhenAsked)
{
	const std::string folder = fRoot + "/a/b/conf";
	fConfigHome.Set(folder);
	char path[256];
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, path, sizeof path), B_OK);
	// Without the last argument the path is only computed, and not even the first missing level
	// appears.
	EXPECT_FALSE(fs::exists(fRoot + "/a"));

	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, path, sizeof path, true), B_OK);
	EXPECT_EQ(std::string(path), folder);
	for (const std::string& made : {fRoot + "/a", fRoot + "/a/b", folder}) {
		SCOPED_TRACE(made);
		struct stat info;
		ASSERT_EQ(stat(made.c_str(), &info), 0);
		EXPECT_TRUE(S_ISDIR(info.st_mode));
		// The mask also covers the set-id and sticky bits. Parents made along the way have to be
		// as private as the folder itself.
		EXPECT_EQ(info.st_mode & 07777, 0700u);
	}
	// An existing folder is fine and keeps its mode.
	chmod(folder.c_str(), 0750);
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, path, sizeof path, true), B_OK);
	EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0750));
}

TEST_F(FindDirectoryTest, CreateFailsWhereAFileStands)
{
	WriteFile(fRoot + "/file", "x");
	struct Case {
		std::string folder;
		status_t want;
	} cases[] = {
	        {fRoot + "/file", B_NOT_A_DIRECTORY},
	        {fRoot + "/file/conf", B_NOT_A_DIRECTORY},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.folder);
		fConfigHome.Set(c.folder);
		char path[256];
		EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, path, sizeof path, true), c.want);
		// The file in the way has to survive, not be replaced by a folder.
		EXPECT_TRUE(fs::is_regular_file(fRoot + "/file"));
	}
}

} // namespace
