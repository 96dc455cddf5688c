// The tray's pixels as the panel's pixmaps: byte order, transparency, enlargement, the blink's
// inversion and a notification's RGBA.
#include "IconPicture.h"

#include <gtest/gtest.h>

using namespace DeskbarHost;

namespace {

// A 4 by 2 window: an opaque red pixel at (1, 0), a half-covered blue one at (2, 1), a grey of
// alpha 0 (the tray's background in desktop mode) everywhere else.
InterfaceHost::Pixels Window()
{
	InterfaceHost::Pixels pixels;
	pixels.width = 4;
	pixels.height = 2;
	for (int i = 0; i < 8; i++)
		pixels.bits.insert(pixels.bits.end(), {219, 219, 219, 0});
	uint8* red = pixels.bits.data() + 1 * 4;
	red[0] = 10, red[1] = 20, red[2] = 250, red[3] = 255;
	uint8* blue = pixels.bits.data() + (4 + 2) * 4;
	blue[0] = 200, blue[1] = 0, blue[2] = 0, blue[3] = 128;
	return pixels;
}

TEST(IconPictureTest, PixelsBecomeArgbInNetworkOrderWithRealTransparency)
{
	IconPicture picture = CropPicture(Window(), BRect(1, 0, 2, 1));
	ASSERT_EQ(picture.width, 2);
	ASSERT_EQ(picture.height, 2);
	EXPECT_EQ(picture.argb, (std::vector<uint8>{255, 250, 20, 10, 0, 0, 0, 0, //
	                                            0, 0, 0, 0, 128, 0, 0, 200}));
	// Outside the window there is nothing either.
	IconPicture beyond = CropPicture(Window(), BRect(3, 1, 4, 1));
	EXPECT_EQ(beyond.argb, std::vector<uint8>(8, 0));
}

TEST(IconPictureTest, EnlargedInvertedAndAsRgba)
{
	IconPicture picture = CropPicture(Window(), BRect(1, 0, 2, 0));
	IconPicture large = Enlarge(picture, 3);
	ASSERT_EQ(large.width, 6);
	ASSERT_EQ(large.height, 3);
	for (int32 y = 0; y < 3; y++) {
		for (int32 x = 0; x < 6; x++) {
			SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
			const uint8* got = large.argb.data() + (y * 6 + x) * 4;
			const uint8* want = picture.argb.data() + (x / 3) * 4;
			EXPECT_TRUE(std::equal(got, got + 4, want));
		}
	}
	EXPECT_EQ(Inverted(picture).argb, (std::vector<uint8>{255, 5, 235, 245, 0, 0, 0, 0}));
	EXPECT_EQ(RgbaBytes(picture), (std::vector<uint8>{250, 20, 10, 255, 0, 0, 0, 0}));
}

} // namespace
