// The faces that fontconfig ranks for the kit's text, under configurations the test writes: the
// condensed face first, then DejaVu Sans, then whatever the configuration counts as sans-serif.
#include "TestFolders.h"

#include <FontMatch.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The DejaVu faces must be installed here: copy_file throws when a named one is missing, and the
// last test compares the full path of the condensed face.
const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// A configuration that knows only the faces of `files`, copied into a folder of its own, with
// `sansSerif` as the family it prefers for sans-serif.
std::string Configuration(const TemporaryFolder& folder, const std::vector<std::string>& files,
                          const std::string& sansSerif)
{
	// The folder has to exist before the copies, since copy_file creates no parent folders. With
	// an empty `files` it stays empty, and the configuration then points at a folder without
	// faces.
	std::filesystem::create_directory(folder.Path() / "fonts");
	for (const std::string& file : files)
		std::filesystem::copy_file(kDejaVu / file, folder.Path() / "fonts" / file);
	// Without a preferred family the alias is left out altogether, so the ranking rests on the
	// files alone.
	std::string alias = sansSerif.empty() ? ""
	                                      : "<alias><family>sans-serif</family><prefer><family>" + sansSerif +
	                                                "</family></prefer></alias>";
	// No other configuration is included, so the desktop's folders and aliases cannot affect the
	// ranking. The cache folder is the test's own too, apart from the user's cache.
	return folder.Write("fonts.conf", "<?xml version=\"1.0\"?>\n"
	                                  "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
	                                  "<fontconfig><dir>" +
	                                          folder.File("fonts") + "</dir><cachedir>" +
	                                          folder.File("cache") + "</cachedir>" + alias +
	                                          "</fontconfig>\n");
}

TEST(FontMatchTest, TheCondensedFaceComesFirstThenDejaVuSansThenTheDesktopsSansSerif)
{
	struct Case {
		const char* what;
		// Bold faces stand before their regular ones here, so taking the first file listed would
		// give the wrong answer. The last two cases share the same files and differ only in
		// `sansSerif`, so the alias alone must move the first place from Mono to Serif.
		std::vector<std::string> files;
		std::string sansSerif;
		std::string first;
	} cases[] = {
	        {"every DejaVu face",
	         {"DejaVuSans.ttf", "DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed.ttf", "DejaVuSerif.ttf"},
	         "DejaVu Serif",
	         "DejaVuSansCondensed.ttf"},
	        {"no condensed face",
	         {"DejaVuSerif.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans.ttf"},
	         "",
	         "DejaVuSans.ttf"},
	        {"neither: the sans-serif of this desktop",
	         {"DejaVuSerif.ttf", "DejaVuSansMono.ttf"},
	         "DejaVu Sans Mono",
	         "DejaVuSansMono.ttf"},
	        {"neither: the sans-serif of another desktop",
	         {"DejaVuSerif.ttf", "DejaVuSansMono.ttf"},
	         "DejaVu Serif",
	         "DejaVuSerif.ttf"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		TemporaryFolder folder("newsperch-fonts");
		std::vector<BPrivate::FontFace> faces =
		        BPrivate::MatchTextFaces(Configuration(folder, c.files, c.sansSerif));
		// Every copied face is expected back, not just the best one. This is an ASSERT because
		// `faces[0]` is read next.
		ASSERT_EQ(faces.size(), c.files.size());
		EXPECT_EQ(faces[0].file, folder.File("fonts/" + c.first));
		EXPECT_EQ(faces[0].index, 0);
	}
}

TEST(FontMatchTest, NoUsableFaceAndNoConfigurationGiveNothing)
{
	TemporaryFolder folder("newsperch-fonts");
	std::string configuration = Configuration(folder, {}, "DejaVu Sans");
	// This has to follow Configuration, which creates the fonts folder. The file has a font's
	// extension but no font data, so it must not be returned as a face.
	folder.Write("fonts/Broken.ttf", "not a font");
	EXPECT_TRUE(BPrivate::MatchTextFaces(configuration).empty());
	// Whatever is printed about the missing file is captured and dropped, so its wording is not
	// checked. The capture must be ended below, as googletest allows only one at a time.
	testing::internal::CaptureStderr();
	EXPECT_TRUE(BPrivate::MatchTextFaces(folder.File("missing.conf")).empty());
	testing::internal::GetCapturedStderr();
}

TEST(FontMatchTest, TheDesktopsOwnConfigurationFindsTheCondensedFace)
{
	// Called without an argument, the matching uses the machine's own setup, so the result depends
	// on the fonts installed there.
	std::vector<BPrivate::FontFace> faces = BPrivate::MatchTextFaces();
	ASSERT_FALSE(faces.empty());
	EXPECT_EQ(faces[0].file, (kDejaVu / "DejaVuSansCondensed.ttf").string());
}

} // namespace
