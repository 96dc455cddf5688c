// The Debian package made from the build: it holds what the install step puts down for the
// package's prefix, declares what it needs, passes lintian where lintian is installed, and dpkg
// installs and removes it (in a root of the test's own, never in the machine's).
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "InstallFixture.h"

namespace install_test {
namespace {

namespace fs = std::filesystem;

class PackageTest : public InstallFixture {
protected:
	void SetUp() override
	{
		InstallFixture::SetUp();
		const std::string output = Folder() + "/package";
		ProcessResult cpack =
		        RunToEnd({CPACK_COMMAND, "--config", std::string(BUILD_FOLDER) + "/CPackConfig.cmake", "-G",
		                  "DEB", "-B", output},
		                 {}, 120s);
		ASSERT_TRUE(cpack.ExitedWith(0)) << cpack.output << cpack.error;
		for (const auto& entry : fs::directory_iterator(output)) {
			if (entry.path().extension() == ".deb")
				fPackage = entry.path().string();
		}
		ASSERT_FALSE(fPackage.empty()) << cpack.output;
	}

	// The package's control field.
	std::string Field(const std::string& name)
	{
		ProcessResult field = RunToEnd({DPKG_DEB, "--field", fPackage, name});
		EXPECT_TRUE(field.ExitedWith(0)) << field.error;
		while (!field.output.empty() && field.output.back() == '\n')
			field.output.pop_back();
		return field.output;
	}

	std::string fPackage;
};

TEST_F(PackageTest, HoldsWhatTheInstallPutsDownAndDeclaresWhatItNeeds)
{
	// The files of the package, without its folders: "-rwxr-xr-x root/root 523856 date time
	// ./usr/bin/deskbar".
	ProcessResult contents = RunToEnd({DPKG_DEB, "--contents", fPackage});
	ASSERT_TRUE(contents.ExitedWith(0)) << contents.error;
	std::set<std::string> packaged;
	std::map<std::string, std::string> modes;
	std::istringstream lines(contents.output);
	for (std::string line; std::getline(lines, line);) {
		std::istringstream words(line);
		std::string mode, owner, size, date, time, path;
		words >> mode >> owner >> size >> date >> time >> path;
		if (mode.empty() || mode[0] == 'd')
			continue;
		ASSERT_EQ(path.compare(0, 2, "./"), 0) << line;
		packaged.insert(path.substr(2));
		modes[path.substr(2)] = mode;
		EXPECT_EQ(owner, "root/root") << line;
	}

	const std::string root = Folder() + "/staged";
	Install("/usr", {{"DESTDIR", root}});
	EXPECT_EQ(packaged, FilesBelow(root));
	EXPECT_EQ(modes["usr/bin/deskbar"], "-rwxr-xr-x");
	EXPECT_EQ(modes["usr/bin/newsperch"], "-rwxr-xr-x");

	EXPECT_EQ(Field("Package"), "newsperch");
	EXPECT_EQ(Field("Version"), NEWSPERCH_VERSION);
	std::string depends = Field("Depends");
	for (const char* library : {"libc6 (", "libstdc++6 ("})
		EXPECT_NE(depends.find(library), std::string::npos) << depends;
	// The entries that the package installs name its programs in /usr/bin.
	std::map<std::string, std::string> autostart =
	        ReadDesktopEntry(root + "/etc/xdg/autostart/newsperch-deskbar.desktop");
	EXPECT_EQ(autostart["Exec"], "/usr/bin/deskbar");
	std::map<std::string, std::string> menu =
	        ReadDesktopEntry(root + "/usr/share/applications/newsperch.desktop");
	EXPECT_EQ(menu["Exec"], "/usr/bin/newsperch");
}

TEST_F(PackageTest, LintianFindsNothingToSay)
{
	if (std::string(LINTIAN).empty())
		GTEST_SKIP() << "lintian is not installed";
	ProcessResult lintian = RunToEnd({LINTIAN, "--info", fPackage}, {}, 240s);
	EXPECT_TRUE(lintian.ExitedWith(0)) << lintian.output << lintian.error;
	EXPECT_EQ(lintian.output, "");
}

TEST_F(PackageTest, DpkgInstallsAndRemovesIt)
{
	// A root of its own with an empty package database: the machine's packages are not there, so
	// the declared dependencies cannot be met in it and are waived.
	const std::string root = Folder() + "/root";
	for (const char* folder : {"/var/lib/dpkg/info", "/var/lib/dpkg/updates", "/var/lib/dpkg/triggers"})
		fs::create_directories(root + folder);
	WriteFile(root + "/var/lib/dpkg/status", "");
	const std::vector<std::string> dpkg = {DPKG, "--root=" + root, "--log=/dev/null",
	                                       "--force-script-chrootless"};

	std::vector<std::string> install = dpkg;
	install.insert(install.end(), {"--force-depends", "--install", fPackage});
	ProcessResult installed = RunToEnd(install);
	ASSERT_TRUE(installed.ExitedWith(0)) << installed.output << installed.error;
	EXPECT_TRUE(fs::exists(root + "/usr/bin/newsperch"));
	EXPECT_TRUE(fs::exists(root + "/etc/xdg/autostart/newsperch-deskbar.desktop"));

	std::vector<std::string> purge = dpkg;
	purge.insert(purge.end(), {"--purge", "newsperch"});
	ProcessResult purged = RunToEnd(purge);
	ASSERT_TRUE(purged.ExitedWith(0)) << purged.output << purged.error;
	std::set<std::string> left;
	for (const std::string& file : FilesBelow(root)) {
		if (file.compare(0, 4, "var/") != 0)
			left.insert(file);
	}
	EXPECT_EQ(left, std::set<std::string>{});
}

} // namespace
} // namespace install_test
