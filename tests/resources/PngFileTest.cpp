// PNG files as the build and the screenshot tools write them, read back.
#include <PngFile.h>

#include <gtest/gtest.h>

#include "TestFolders.h"

namespace {

// Builds `width * height` RGBA pixels whose bytes depend on the index and wrap at 256. Pixels 0,
// 3, 6 and so on get alpha 0 but keep their colour formula: pixel 3 is 21, 252, 93, 0. Losing the
// colour of transparent pixels would therefore break the round trip.
std::vector<uint8_t> Picture(int width, int height)
{
	std::vector<uint8_t> rgba;
	for (int i = 0; i < width * height; i++)
		rgba.insert(rgba.end(),
		            {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 31), uint8_t(i % 3 == 0 ? 0 : 200)});
	return rgba;
}

TEST(PngFileTest, WhatIsWrittenReadsBackPixelForPixel)
{
	TemporaryFolder folder("png-file");
	ASSERT_FALSE(folder.Path().empty());
	struct Case {
		int width, height;
	} cases[] = {{1, 1}, {3, 2}, {16, 16}, {48, 5}};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
		const std::string path = folder.File("picture.png");
		std::vector<uint8_t> picture = Picture(c.width, c.height);
		ASSERT_TRUE(WritePng(path, c.width, c.height, picture));
		int width = 0, height = 0;
		std::vector<uint8_t> back;
		ASSERT_TRUE(ReadPng(path, &width, &height, &back));
		EXPECT_EQ(width, c.width);
		EXPECT_EQ(height, c.height);
		EXPECT_EQ(back, picture);
	}
}

TEST(PngFileTest, AWrongSizeOrAFileThatIsNoPictureIsRefused)
{
	// Four bytes a pixel make 2 * 2 * 4 = 16, so 15 is one short. An empty result is how the
	// encoder reports refusal.
	EXPECT_TRUE(EncodePng(2, 2, std::vector<uint8_t>(15)).empty());
	EXPECT_TRUE(EncodePng(0, 1, {}).empty());

	TemporaryFolder folder("png-file");
	ASSERT_FALSE(folder.Path().empty());
	const std::string path = folder.File("picture.png");
	std::vector<uint8_t> bytes = EncodePng(4, 4, Picture(4, 4));
	ASSERT_FALSE(bytes.empty());
	int width = 0, height = 0;
	std::vector<uint8_t> back;
	// Whole, then cut at its image data, then not a PNG at all.
	for (size_t keep : {bytes.size(), size_t(50), size_t(5)}) {
		SCOPED_TRACE(keep);
		WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), keep));
		EXPECT_EQ(ReadPng(path, &width, &height, &back), keep == bytes.size());
	}
	// The picture is valid here; only the absent folder makes the write fail.
	EXPECT_FALSE(WritePng(folder.File("no-such-folder/x.png"), 4, 4, Picture(4, 4)));
}

} // namespace
