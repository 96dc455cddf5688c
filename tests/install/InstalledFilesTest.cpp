// What the install step puts down: the programs, which answer their options from there, the man
// pages, the desktop entries, which validate, the icons, which are the program's own pictures, and
// a user's install, which uninstall takes away again.
#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Node.h>
#include <NodeInfo.h>

#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "InstallFixture.h"
#include "PngFile.h"

namespace install_test {
namespace {

namespace fs = std::filesystem;

// Paths relative to the prefix. They are compared as a whole set with what FilesBelow finds, so an
// extra file fails just as a missing one does, and a file added to the install step has to be
// added here too. The test of a user's install builds its expected files from this set as well.
const std::set<std::string> kInstalledFiles = {
        "bin/deskbar",
        "bin/newsperch",
        "etc/xdg/autostart/newsperch-deskbar.desktop",
        "share/applications/newsperch.desktop",
        "share/doc/newsperch/changelog.gz",
        "share/doc/newsperch/copyright",
        "share/icons/hicolor/16x16/apps/newsperch.png",
        "share/icons/hicolor/32x32/apps/newsperch.png",
        "share/man/man1/deskbar.1.gz",
        "share/man/man1/newsperch.1.gz",
};

// The text of a gzip file; empty when it is none.
std::string Decompress(const std::string& path)
{
	gzFile file = gzopen(path.c_str(), "rb");
	if (file == nullptr)
		return "";
	std::string text;
	char buffer[4096];
	int got;
	// gzread gives the number of unpacked bytes, 0 at the end and a negative number on an error.
	// The loop stops at both of the last, and got still tells them apart after the file is closed,
	// so text unpacked before an error is dropped.
	while ((got = gzread(file, buffer, sizeof(buffer))) > 0)
		text.append(buffer, size_t(got));
	gzclose(file);
	return got < 0 ? "" : text;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
	// The count is cut to the text's length, so a text shorter than the prefix compares unequal
	// instead of throwing. An empty prefix matches any text.
	return text.compare(0, prefix.size(), prefix) == 0;
}

using InstalledFilesTest = InstallFixture;

TEST_F(InstalledFilesTest, TheInstallPutsDownEachFileWithItsMode)
{
	Install();
	EXPECT_EQ(FilesBelow(Prefix()), kInstalledFiles);
	for (const std::string& file : kInstalledFiles) {
		SCOPED_TRACE(file);
		struct stat info;
		ASSERT_EQ(stat((Prefix() + "/" + file).c_str(), &info), 0);
		// The mask keeps the set-user, set-group and sticky bits beside the nine permission bits,
		// so a stray special bit fails the comparison too.
		EXPECT_EQ(info.st_mode & 07777, StartsWith(file, "bin/") ? 0755u : 0644u);
	}
	// Debian's form of the man pages: roff, compressed.
	EXPECT_TRUE(StartsWith(Decompress(Prefix() + "/share/man/man1/deskbar.1.gz"), ".TH DESKBAR 1 "));
	EXPECT_TRUE(StartsWith(Decompress(Prefix() + "/share/man/man1/newsperch.1.gz"), ".TH NEWSPERCH 1 "));
	// The closing bracket and blank end the version, so a top entry with a longer version does not
	// pass for this one.
	EXPECT_TRUE(StartsWith(Decompress(Prefix() + "/share/doc/newsperch/changelog.gz"),
	                       std::string("newsperch (") + NEWSPERCH_VERSION + ") "));
}

TEST_F(InstalledFilesTest, TheInstalledProgramsAnswerTheirOptions)
{
	Install();
	const std::string deskbar = Prefix() + "/bin/deskbar";
	const std::string newsperch = Prefix() + "/bin/newsperch";
	struct Case {
		std::vector<std::string> argv;
		int status;
		std::string output; // the start of standard output
		std::string error;  // the start of standard error
	} cases[] = {
	        {{newsperch, "--help"}, 0, "usage: newsperch [--help | --version]\n", ""},
	        {{newsperch, "--version"}, 0, std::string("newsperch ") + NEWSPERCH_VERSION + "\n", ""},
	        {{newsperch, "--verbose"}, 2, "", "usage: newsperch"},
	        {{newsperch, "--help", "--version"}, 2, "", "usage: newsperch"},
	        {{newsperch, "file"}, 2, "", "usage: newsperch"},
	        {{deskbar, "--help"}, 0, "usage: deskbar [--front-end=desktop|text|both|terminal]", ""},
	        {{deskbar, "--version"}, 0, std::string("deskbar (Newsperch) ") + NEWSPERCH_VERSION + "\n", ""},
	        {{deskbar, "--front-end=panel"}, 2, "", "usage: deskbar"},
	        {{deskbar, "-v"}, 2, "", "usage: deskbar"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.argv[1]);
		ProcessResult run = RunToEnd(c.argv, Environment());
		EXPECT_TRUE(run.ExitedWith(c.status)) << run.error;
		EXPECT_TRUE(StartsWith(run.output, c.output)) << run.output;
		EXPECT_TRUE(StartsWith(run.error, c.error)) << run.error;
		// StartsWith accepts any output for an empty prefix, so the cases that must print nothing
		// on standard output need this exact comparison.
		if (c.output.empty()) {
			EXPECT_EQ(run.output, "");
		}
	}
	// Without arguments the program still only asks the Deskbar, and ends well without one.
	ProcessResult alone = RunToEnd({newsperch}, Environment());
	EXPECT_TRUE(alone.ExitedWith(0)) << alone.error;
	EXPECT_EQ(alone.output + alone.error, "");
}

TEST_F(InstalledFilesTest, TheDesktopEntriesValidateAndNameTheInstalledPrograms)
{
	// Prefixes that the entries must quote, and one whose characters they must escape as well.
	const std::string prefixes[] = {
	        Prefix(),
	        Folder() + "/odd $\"prefix\" `100%`",
	};
	for (const std::string& prefix : prefixes) {
		SCOPED_TRACE(prefix);
		Install(prefix);
		struct Entry {
			std::string file;
			std::string program;
		} entries[] = {
		        {prefix + "/share/applications/newsperch.desktop", prefix + "/bin/newsperch"},
		        {prefix + "/etc/xdg/autostart/newsperch-deskbar.desktop", prefix + "/bin/deskbar"},
		};
		for (const Entry& entry : entries) {
			SCOPED_TRACE(entry.file);
			ProcessResult validate = RunToEnd({DESKTOP_FILE_VALIDATE, entry.file});
			EXPECT_TRUE(validate.ExitedWith(0));
			// A validator can warn and still exit with 0, so silence on both streams is required
			// as well.
			EXPECT_EQ(validate.output + validate.error, "");
			std::map<std::string, std::string> keys = ReadDesktopEntry(entry.file);
			// Exec is a quoted command line and must come apart into one argument, the plain path,
			// whatever blanks, quotes or percent signs the prefix holds. TryExec is a path and no
			// command line, so it is compared as it stands in the file.
			EXPECT_EQ(ExecArguments(keys["Exec"]), std::vector<std::string>{entry.program}) << keys["Exec"];
			EXPECT_EQ(keys["TryExec"], entry.program);
			EXPECT_EQ(keys["Icon"], "newsperch");
		}
	}
}

TEST_F(InstalledFilesTest, TheIconsAreTheProgramFilesOwnPictures)
{
	Install();
	BNode node((Prefix() + "/bin/newsperch").c_str());
	BNodeInfo info(&node);
	struct Case {
		const char* file;
		icon_size which;
		int32 edge;
	} cases[] = {
	        {"share/icons/hicolor/16x16/apps/newsperch.png", B_MINI_ICON, 16},
	        {"share/icons/hicolor/32x32/apps/newsperch.png", B_LARGE_ICON, 32},
	};
	const color_map* colours = system_colors();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		// The edges of a BRect are inclusive: 0 to 15 makes 16 pixels.
		BBitmap icon(BRect(0, 0, c.edge - 1, c.edge - 1), B_CMAP8);
		ASSERT_EQ(info.GetIcon(&icon, c.which), B_OK);
		int width = 0;
		int height = 0;
		std::vector<uint8_t> rgba;
		ASSERT_TRUE(ReadPng(Prefix() + "/" + c.file, &width, &height, &rgba));
		ASSERT_EQ(width, c.edge);
		ASSERT_EQ(height, c.edge);
		const uint8* indices = static_cast<const uint8*>(icon.Bits());
		int transparent = 0;
		for (int32 y = 0; y < c.edge; y++) {
			for (int32 x = 0; x < c.edge; x++) {
				// The bitmap's rows may be padded, so they are stepped by BytesPerRow(); the PNG's
				// pixels are packed, four bytes each. In the 16-pixel icon, x 3 and y 2 is PNG
				// byte (2 * 16 + 3) * 4 = 140.
				uint8 index = indices[y * icon.BytesPerRow() + x];
				const uint8_t* pixel = &rgba[size_t(y * c.edge + x) * 4];
				// The magic index stands for no colour, so only the alpha is compared and the red,
				// green and blue beneath it are left free.
				if (index == B_TRANSPARENT_MAGIC_CMAP8) {
					EXPECT_EQ(pixel[3], 0) << x << "," << y;
					transparent++;
					continue;
				}
				rgb_color want = colours->color_list[index];
				// make_color without a fourth value gives alpha 255, so a coloured pixel must be
				// fully opaque in the PNG.
				EXPECT_EQ(make_color(pixel[0], pixel[1], pixel[2], pixel[3]),
				          make_color(want.red, want.green, want.blue))
				        << x << "," << y;
			}
		}
		// A picture on a clear ground, not a square of colour.
		EXPECT_GT(transparent, 0);
		// Without this bound a wholly clear picture would pass, since the loop compares no colour
		// for a clear pixel.
		EXPECT_LT(transparent, c.edge * c.edge);
	}
}

TEST_F(InstalledFilesTest, AUsersInstallListsWhatItWroteAndUninstallTakesItAway)
{
	std::map<std::string, std::string> environment = Environment();
	const std::string script = std::string(SOURCE_FOLDER) + "/cmake/";
	ProcessResult install =
	        RunToEnd({"/bin/sh", script + "install-user.sh", BUILD_FOLDER, Prefix()}, environment);
	ASSERT_TRUE(install.ExitedWith(0)) << install.output << install.error;

	// The autostart entry goes where the user's session looks for it.
	const std::string autostart = SettingsFolder() + "/autostart/newsperch-deskbar.desktop";
	std::set<std::string> expected;
	for (const std::string& file : kInstalledFiles) {
		if (!StartsWith(file, "etc/"))
			expected.insert(file);
	}
	// The manifest lies below the prefix, so it is among the files found there, and it is expected
	// to list itself too.
	expected.insert("share/newsperch/install-manifest.txt");
	EXPECT_EQ(FilesBelow(Prefix()), expected);
	EXPECT_TRUE(fs::exists(autostart));

	std::set<std::string> listed;
	std::ifstream manifest(Prefix() + "/share/newsperch/install-manifest.txt");
	for (std::string line; std::getline(manifest, line);)
		listed.insert(line);
	// The manifest holds absolute paths, one to a line. Comparing sets leaves the order of its
	// lines free.
	std::set<std::string> written = {autostart};
	for (const std::string& file : expected)
		written.insert(Prefix() + "/" + file);
	EXPECT_EQ(listed, written);

	// What the user made meanwhile stays.
	WriteFile(SettingsFolder() + "/Tarnwick", "[Newsperch]\nPollInterval=30\n");
	ProcessResult uninstall = RunToEnd({"/bin/sh", script + "uninstall-user.sh", Prefix()}, environment);
	ASSERT_TRUE(uninstall.ExitedWith(0)) << uninstall.output << uninstall.error;
	EXPECT_EQ(FilesBelow(Prefix()), std::set<std::string>{});
	EXPECT_EQ(FilesBelow(SettingsFolder()), std::set<std::string>{"Tarnwick"});

	ProcessResult again = RunToEnd({"/bin/sh", script + "uninstall-user.sh", Prefix()}, environment);
	// The first uninstall took the manifest away with the rest, so the second has nothing to undo
	// and must say so with status 1.
	EXPECT_TRUE(again.ExitedWith(1));
	EXPECT_NE(again.error.find("nothing of Newsperch is installed"), std::string::npos) << again.error;
}

} // namespace
} // namespace install_test
