// The sounds that the events play: defaults, what the file keeps, how it is written, and what is
// refused.
#include "SoundChoices.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TestFolders.h"

using namespace DeskbarHost;

namespace {

std::filesystem::path ChoicesFile(const PrivateSettingsFolder& folder)
{
	return folder.Path() / SoundChoices::kFileName;
}

TEST(SoundChoicesTest, DefaultsUntilChosenAndKeptPrivately)
{
	PrivateSettingsFolder folder("sound-choices");
	SoundChoices fresh = SoundChoices::Load();
	EXPECT_EQ(fresh.SoundFor("Newsperch"), "message-new-instant");
	EXPECT_EQ(fresh.SoundFor("Other"), "bell");

	ASSERT_TRUE(fresh.Set("Newsperch", "bell"));
	ASSERT_TRUE(fresh.Set("Quiet one", ""));
	std::string why;
	ASSERT_TRUE(fresh.Save(&why)) << why;
	SoundChoices loaded = SoundChoices::Load();
	EXPECT_EQ(loaded.SoundFor("Newsperch"), "bell");
	EXPECT_EQ(loaded.SoundFor("Quiet one"), "");
	EXPECT_EQ(loaded.SoundFor("Other"), "bell");

	struct stat info = {};
	ASSERT_EQ(stat(ChoicesFile(folder).c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	// Nothing of the temporary file stays behind.
	size_t files = 0;
	for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
		files += entry.path().filename().string().rfind(SoundChoices::kFileName, 0) == 0 ? 1 : 0;
	EXPECT_EQ(files, 1u);
}

TEST(SoundChoicesTest, WhatIsNoThemeSoundIsRefused)
{
	PrivateSettingsFolder folder("sound-choices");
	SoundChoices choices;
	for (const char* bad : {"../../etc/passwd", "a/b", "..", "two words", "tab\there",
	                        "0123456789012345678901234567890123456789012345678901234567890123456789"}) {
		SCOPED_TRACE(bad);
		EXPECT_FALSE(choices.Set("Newsperch", bad));
	}
	EXPECT_FALSE(choices.Set("Two\nlines", "bell"));
	EXPECT_FALSE(choices.Set("", "bell"));
	EXPECT_TRUE(choices.Set("Newsperch", "dialog-warning_2.1"));
	EXPECT_EQ(choices.SoundFor("Newsperch"), "dialog-warning_2.1");

	// A file edited by hand: its bad lines are passed over, the good ones kept.
	WriteFile(ChoicesFile(folder), "bell\tNewsperch\n../x\tOther\nno tab here\n\tSilent\n");
	SoundChoices loaded = SoundChoices::Load();
	EXPECT_EQ(loaded.SoundFor("Newsperch"), "bell");
	EXPECT_EQ(loaded.SoundFor("Other"), "bell");
	EXPECT_EQ(loaded.SoundFor("Silent"), "");
}

} // namespace
