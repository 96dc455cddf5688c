// The tray's pixels as the panel's pixmaps: byte order, transparency, the sizes panels draw, the
// blink's inversion and a notification's RGBA.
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

// xfce, LXQt and Plasma draw at 22 px, waybar at 24: scaled from 16 or 32, a 9-colour picture
// came out in 132. Every size holds the picture's own colours, each pixel where it belongs.
TEST(IconPictureTest, EachPanelSizeHoldsThePicturesOwnPixels)
{
	// 16 by 16, a colour of its own for each pixel of the diagonal and a transparent rest.
	IconPicture picture;
	picture.width = picture.height = 16;
	picture.argb.assign(16 * 16 * 4, 0);
	for (int32 i = 0; i < 16; i++) {
		uint8* p = picture.argb.data() + (i * 16 + i) * 4;
		p[0] = 255, p[1] = uint8(i * 16), p[2] = 100, p[3] = uint8(255 - i);
	}
	struct Case {
		int32 size;
		// Where the picture's pixel (x, y) lands, and how large it is there.
		int32 offset;
		int32 scale;
	};
	const Case cases[] = {{16, 0, 1}, {22, 3, 1}, {24, 4, 1}, {32, 0, 2}, {48, 0, 3}};
	std::vector<IconPicture> sizes = AtPanelSizes(picture);
	ASSERT_EQ(sizes.size(), std::size(cases));
	for (size_t n = 0; n < sizes.size(); n++) {
		const Case& c = cases[n];
		SCOPED_TRACE(c.size);
		const IconPicture& sized = sizes[n];
		ASSERT_EQ(sized.width, c.size);
		ASSERT_EQ(sized.height, c.size);
		for (int32 y = 0; y < c.size; y++) {
			for (int32 x = 0; x < c.size; x++) {
				int32 px = (x - c.offset) / c.scale;
				int32 py = (y - c.offset) / c.scale;
				bool inside = x >= c.offset && y >= c.offset && px < 16 && py < 16;
				const uint8* got = sized.argb.data() + (y * c.size + x) * 4;
				std::vector<uint8> want(4, 0);
				if (inside)
					want.assign(picture.argb.data() + (py * 16 + px) * 4,
					            picture.argb.data() + (py * 16 + px) * 4 + 4);
				ASSERT_EQ(std::vector<uint8>(got, got + 4), want) << x << "," << y;
			}
		}
	}
	EXPECT_TRUE(AtPanelSizes(IconPicture()).empty());
}

} // namespace
