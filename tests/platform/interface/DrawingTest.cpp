/*
 * Checks drawing by reading back the exact pixels a window publishes. The CanvasTest fixture keeps
 * a 16 by 16 view in a window that is never shown and holds the window's lock through the test
 * body, so a test can draw and then call PixelsOf directly. Paint lays down a known background and
 * OnePixel makes the smallest possible source bitmap. The bitmap and colour map tests need no
 * window and check storage sizes, failure results and palette lookups.
 */
#include "InterfaceTestSupport.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace interface_test;

constexpr rgb_color kRed = {255, 0, 0, 255};

// A hidden window (its thread never starts) with one view covering it; drawing outside Draw
// shows in the published pixels at once.
class CanvasTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new BWindow(BRect(0, 0, 15, 15), "canvas", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
		fView = new BView(BRect(0, 0, 15, 15), "paper", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		fWindow->AddChild(fView);
		// The lock taken here stays held for the whole test body, and TearDown calls Quit with it
		// still held.
		ASSERT_TRUE(fWindow->Lock());
	}
	// Quit destroys the window together with its attached views, so fView must not be deleted
	// separately.
	void TearDown() override { fWindow->Quit(); }

	// Sets the mode to copy first, because a preceding case may have left the view in a mode that
	// would mix the background with old pixels.
	void Paint(rgb_color color, BRect rect = BRect(0, 0, 15, 15))
	{
		fView->SetDrawingMode(B_OP_COPY);
		fView->SetHighColor(color);
		fView->FillRect(rect);
	}

	BWindow* fWindow;
	BView* fView;
};

// The index matters only for B_CMAP8 and the colour only for other spaces, which are written as
// four bytes in the order blue, green, red, alpha. The caller owns the bitmap.
BBitmap* OnePixel(color_space space, rgb_color color, uint8 index)
{
	BBitmap* bitmap = new BBitmap(BRect(0, 0, 0, 0), space);
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	if (space == B_CMAP8) {
		bits[0] = index;
	} else {
		uint8 bgra[4] = {color.blue, color.green, color.red, color.alpha};
		std::memcpy(bits, bgra, 4);
	}
	return bitmap;
}

TEST_F(CanvasTest, DrawingModesCombineSourceAndDestination)
{
	// The cases that draw this index expect pure red, so the palette must first be shown to hold
	// that colour exactly.
	const uint8 redIndex = index_for_color(255, 0, 0);
	ASSERT_EQ(system_colors()->color_list[redIndex], kRed);
	struct Case {
		const char* what;
		drawing_mode mode;
		color_space space;
		rgb_color source;
		uint8 index;
		rgb_color destination;
		// For source alpha 128, red over blue gives red 255 * 128 / 255 = 128 and blue 255 * 127 /
		// 255 = 127. Inversion takes each channel from 255 and keeps alpha, so 10, 20, 30 becomes
		// 245, 235, 225.
		rgb_color want;
	} cases[] = {
	        {"copy replaces",
	         B_OP_COPY,
	         B_RGBA32,
	         {10, 20, 30, 255},
	         0,
	         {200, 200, 200, 255},
	         {10, 20, 30, 255}},
	        {"copy takes even alpha 0",
	         B_OP_COPY,
	         B_RGBA32,
	         {10, 20, 30, 0},
	         0,
	         {200, 200, 200, 255},
	         {10, 20, 30, 0}},
	        {"over skips the magic index",
	         B_OP_OVER,
	         B_CMAP8,
	         {},
	         B_TRANSPARENT_MAGIC_CMAP8,
	         {1, 2, 3, 255},
	         {1, 2, 3, 255}},
	        {"over draws a map colour", B_OP_OVER, B_CMAP8, {}, redIndex, {1, 2, 3, 255}, kRed},
	        {"over blends alpha",
	         B_OP_OVER,
	         B_RGBA32,
	         {255, 0, 0, 128},
	         0,
	         {0, 0, 255, 255},
	         {128, 0, 127, 255}},
	        {"alpha skips alpha 0",
	         B_OP_ALPHA,
	         B_RGBA32,
	         {255, 255, 255, 0},
	         0,
	         {1, 2, 3, 255},
	         {1, 2, 3, 255}},
	        {"alpha skips the magic index",
	         B_OP_ALPHA,
	         B_CMAP8,
	         {},
	         B_TRANSPARENT_MAGIC_CMAP8,
	         {1, 2, 3, 255},
	         {1, 2, 3, 255}},
	        {"alpha blends", B_OP_ALPHA, B_RGBA32, {255, 0, 0, 128}, 0, {0, 0, 255, 255}, {128, 0, 127, 255}},
	        {"alpha draws opaque", B_OP_ALPHA, B_CMAP8, {}, redIndex, {1, 2, 3, 255}, kRed},
	        {"invert under an opaque pixel",
	         B_OP_INVERT,
	         B_CMAP8,
	         {},
	         redIndex,
	         {10, 20, 30, 255},
	         {245, 235, 225, 255}},
	        {"invert ignores the source colour",
	         B_OP_INVERT,
	         B_RGBA32,
	         {7, 7, 7, 40},
	         0,
	         {10, 20, 30, 255},
	         {245, 235, 225, 255}},
	        {"invert skips the magic index",
	         B_OP_INVERT,
	         B_CMAP8,
	         {},
	         B_TRANSPARENT_MAGIC_CMAP8,
	         {10, 20, 30, 255},
	         {10, 20, 30, 255}},
	        {"invert skips alpha 0",
	         B_OP_INVERT,
	         B_RGBA32,
	         {0, 0, 0, 0},
	         0,
	         {10, 20, 30, 255},
	         {10, 20, 30, 255}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// Repainting the whole view undoes the previous case and gives the neighbouring pixels a
		// known value to compare with.
		Paint(c.destination);
		BBitmap* bitmap = OnePixel(c.space, c.source, c.index);
		fView->SetDrawingMode(c.mode);
		fView->DrawBitmap(bitmap, BPoint(3, 4));
		// The pixels are already in the view by now, so the bitmap can go before they are read.
		delete bitmap;
		InterfaceHost::Pixels pixels = PixelsOf(fWindow);
		EXPECT_EQ(pixels.At(3, 4), c.want);
		// Only the bitmap's own pixel is touched.
		EXPECT_EQ(pixels.At(4, 4), c.destination);
		EXPECT_EQ(pixels.At(3, 3), c.destination);
	}
}

TEST_F(CanvasTest, InvertingAnIconTwiceRestoresTheBackground)
{
	// A striped background, so that a mode that ignores the destination shows.
	for (int32 y = 0; y < 16; y++)
		Paint(make_color(uint8(y * 16), uint8(255 - y * 16), 90), BRect(0, float(y), 15, float(y)));
	// Row y has red 16y and green 255 - 16y, so row 15 is 240 and 15 and no channel leaves the
	// byte range.
	InterfaceHost::Pixels before = PixelsOf(fWindow);

	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	uint8* bits = static_cast<uint8*>(icon.Bits());
	// Every third byte is transparent and the rest use indices 0 to 199, so the icon mixes skipped
	// and inverted pixels.
	for (int32 i = 0; i < icon.BitsLength(); i++)
		bits[i] = (i % 3 == 0) ? B_TRANSPARENT_MAGIC_CMAP8 : uint8(i % 200);
	fView->SetDrawingMode(B_OP_INVERT);
	fView->DrawBitmap(&icon);
	InterfaceHost::Pixels once = PixelsOf(fWindow);
	// Without this check, a mode that drew nothing at all would also pass the final comparison.
	EXPECT_NE(once.bits, before.bits);
	EXPECT_EQ(once.At(0, 0), before.At(0, 0)) << "transparent pixels stay";
	// Each channel v becomes 255 - v and then 255 - (255 - v) = v, so the second pass must restore
	// every pixel.
	fView->DrawBitmap(&icon);
	EXPECT_EQ(PixelsOf(fWindow).bits, before.bits);
}

TEST_F(CanvasTest, DrawingStaysInsideTheViewAtItsPlace)
{
	Paint(make_color(0, 0, 0));
	BView* inner = new BView(BRect(4, 5, 7, 6), "inner", B_FOLLOW_NONE, B_WILL_DRAW);
	fView->AddChild(inner);
	inner->SetHighColor(kRed);
	// The rectangle is far larger than the view on all sides, so only clipping can keep the red
	// inside.
	inner->FillRect(BRect(-100, -100, 100, 100));
	InterfaceHost::Pixels pixels = PixelsOf(fWindow);
	int32 red = 0;
	for (int32 y = 0; y < 16; y++) {
		for (int32 x = 0; x < 16; x++) {
			if (pixels.At(x, y) == kRed)
				red++;
		}
	}
	// Rectangle edges are inclusive: columns 4 to 7 and rows 5 to 6 make 4 by 2 pixels. Counting
	// over the whole canvas would reveal red spilled anywhere.
	EXPECT_EQ(red, 4 * 2);
	EXPECT_EQ(pixels.At(4, 5), kRed);
	EXPECT_EQ(pixels.At(7, 6), kRed);
	EXPECT_NE(pixels.At(8, 6), kRed);

	// The pen position places DrawBitmap, in the view's own coordinates.
	BBitmap* dot = OnePixel(B_RGBA32, {0, 255, 0, 255}, 0);
	// The inner view starts at (4, 5) in its parent, so pen position (1, 1) is canvas pixel (5,
	// 6).
	inner->MovePenTo(1, 1);
	inner->DrawBitmap(dot);
	delete dot;
	EXPECT_EQ(PixelsOf(fWindow).At(5, 6), make_color(0, 255, 0));
}

TEST(BitmapTest, GeometryAndStartingPixels)
{
	struct Case {
		BRect bounds;
		color_space space;
		status_t status;
		// Rows are padded to a multiple of four bytes: bounds 0 to 4 are five pixels, stored in 8
		// bytes, and two such rows take 16. Bitmaps that fail report zero for both sizes.
		int32 bytesPerRow;
		int32 length;
	} cases[] = {
	        {BRect(0, 0, 15, 15), B_CMAP8, B_OK, 16, 256},
	        {BRect(0, 0, 4, 1), B_CMAP8, B_OK, 8, 16},
	        {BRect(0, 0, 15, 15), B_RGBA32, B_OK, 64, 1024},
	        {BRect(0, 0, -1, 5), B_CMAP8, B_BAD_VALUE, 0, 0},
	        {BRect(0, 0, 3, 3), B_NO_COLOR_SPACE, B_BAD_VALUE, 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.bounds.right << "x" << c.bounds.bottom << " space " << c.space);
		BBitmap bitmap(c.bounds, c.space, false, false);
		EXPECT_EQ(bitmap.InitCheck(), c.status);
		EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow);
		EXPECT_EQ(bitmap.BitsLength(), c.length);
		// A failed bitmap has no pixels to read, so the colour is examined only when the status is
		// B_OK.
		if (c.status == B_OK)
			EXPECT_EQ(bitmap.ColorAt(0, 0).alpha, 0) << "a new bitmap is transparent";
		else
			EXPECT_EQ(bitmap.Bits(), nullptr);
	}
}

TEST(ColorMapTest, TransparentIndexAndNearestColours)
{
	const color_map* map = system_colors();
	EXPECT_EQ(map->color_list[B_TRANSPARENT_MAGIC_CMAP8], B_TRANSPARENT_COLOR);
	// These colours are in the palette exactly, so looking up the index and then the entry must
	// return the same colour.
	for (rgb_color c : {make_color(0, 0, 0), make_color(255, 255, 255), make_color(216, 216, 216),
	                    make_color(0, 51, 255)}) {
		SCOPED_TRACE(testing::Message() << c);
		uint8 index = index_for_color(c);
		// An opaque colour mapped to the transparent index would disappear in modes that skip that
		// index.
		EXPECT_NE(index, B_TRANSPARENT_MAGIC_CMAP8);
		EXPECT_EQ(map->color_list[index], c);
	}
	// Inverting black through the map gives white.
	EXPECT_EQ(map->color_list[map->inversion_map[index_for_color(0, 0, 0)]], make_color(255, 255, 255));
}

} // namespace
