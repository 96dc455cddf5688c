// Text in the kit's face: the widths that the system's labels need, anti-aliased drawing inside
// the line's box, and the built-in glyphs when no font file loads.
#include "InterfaceTestSupport.h"

#include <TextFace.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace interface_test;

constexpr char kCondensed[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";

class TextFaceTest : public testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(BPrivate::UseFontFile(kCondensed)); }
	void TearDown() override { BPrivate::UseFontFile(kCondensed); }
};

TEST_F(TextFaceTest, ThePreferencesLabelsFitTheirDividersAtThePlainSize)
{
	// Each label starts one pixel in and must end before the field's frame at the divider.
	struct Case {
		const char* label;
		float divider;
	} cases[] = {
	        {"Polling Interval (in seconds)", 130},
	        {"Proxy Server", 65},
	        {"Proxy Auth", 65},
	        {"Port", 20},
	};
	BView view(BRect(0, 0, 9, 9), "measure", B_FOLLOW_NONE, 0);
	EXPECT_EQ(view.FontSize(), 10);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		float width = view.StringWidth(c.label);
		EXPECT_GT(width, float(std::strlen(c.label)) * 2);
		EXPECT_LT(1 + width, c.divider);
	}
}

TEST_F(TextFaceTest, WidthsFollowTheSizeAndCountEachCharacterOnce)
{
	float ten = BPrivate::TextWidth("Check Now", 10);
	EXPECT_NEAR(BPrivate::TextWidth("Check Now", 20), 2 * ten, 1);
	// Two bytes of UTF-8, one character: as wide as a letter, not as two.
	float accented = BPrivate::TextWidth("\xc3\xa9", 10);
	EXPECT_NEAR(accented, BPrivate::TextWidth("e", 10), 1.5);
	EXPECT_EQ(BPrivate::TextWidth("", 10), 0);
	EXPECT_EQ(BPrivate::TextWidth(nullptr, 10), 0);
}

TEST_F(TextFaceTest, DrawnTextIsAntiAliasedInsideItsLineBox)
{
	BWindow* window =
	        new BWindow(BRect(0, 0, 119, 29), "text", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
	BView* view = new BView(BRect(0, 0, 119, 29), "paper", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	window->AddChild(view);
	ASSERT_TRUE(window->Lock());
	view->SetHighColor(255, 255, 255);
	view->FillRect(view->Bounds());
	view->SetHighColor(0, 0, 0);
	const BPoint baseline(5, 20);
	view->DrawString("Save Settings", baseline);
	float width = view->StringWidth("Save Settings");
	EXPECT_EQ(view->PenLocation(), BPoint(baseline.x + width, baseline.y));
	BPrivate::TextMetrics metrics = BPrivate::MetricsOf(view->FontSize());
	InterfaceHost::Pixels pixels = PixelsOf(window);
	window->Quit();

	int ink = 0, partial = 0, stray = 0;
	for (int32 y = 0; y < pixels.height; y++) {
		for (int32 x = 0; x < pixels.width; x++) {
			uint8 level = pixels.At(x, y).red;
			if (level == 255)
				continue;
			bool inside = x >= baseline.x - 1 && x <= baseline.x + width + 1 &&
			              y >= baseline.y - metrics.ascent && y < baseline.y + metrics.descent;
			ink++;
			partial += level != 0;
			stray += !inside;
		}
	}
	EXPECT_GT(ink, 40);
	EXPECT_GT(partial, 10) << "no grey edges: not anti-aliased";
	EXPECT_EQ(stray, 0);
}

TEST_F(TextFaceTest, DrawingTouchesOnlyPixelsInsideTheClipAndTheBuffer)
{
	// Text that runs off each side of the buffer, and a clip that reaches past its edges.
	struct Case {
		const char* what;
		BPoint baseline;
		BRect clip;
	} cases[] = {
	        {"off the left and the top", BPoint(-12, 4), BRect(-5, -5, 29, 11)},
	        {"off the right and the bottom", BPoint(20, 18), BRect(0, 0, 40, 40)},
	        {"inside, clipped to a band", BPoint(1, 11), BRect(5, 6, 20, 8)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		BPrivate::FrameBuffer buffer;
		buffer.Resize(30, 12);
		std::fill(buffer.bits.begin(), buffer.bits.end(), uint8(0));
		BPrivate::DrawText(buffer, "Wgjq", c.baseline, 12, c.clip, make_color(255, 255, 255));
		BRect inside = c.clip & buffer.Bounds();
		int ink = 0, stray = 0;
		for (int32 y = 0; y < buffer.height; y++) {
			for (int32 x = 0; x < buffer.width; x++) {
				if (buffer.PixelAt(x, y).alpha == 0)
					continue;
				ink++;
				stray += !inside.Contains(BPoint(float(x), float(y)));
			}
		}
		EXPECT_GT(ink, 0);
		EXPECT_EQ(stray, 0);
	}
}

TEST_F(TextFaceTest, WithoutAFontFileTheBuiltInGlyphsStandInAndSaySo)
{
	testing::internal::CaptureStderr();
	EXPECT_FALSE(BPrivate::UseFontFile("/nonexistent/font.ttf"));
	std::string said = testing::internal::GetCapturedStderr();
	EXPECT_NE(said.find("built-in glyphs"), std::string::npos) << said;
	EXPECT_EQ(BPrivate::FontFileInUse(), "");
	EXPECT_EQ(BPrivate::TextWidth("Port", 10), 4 * BPrivate::kGlyphWidth);
	// Measuring and drawing go on quietly.
	testing::internal::CaptureStderr();
	BPrivate::FrameBuffer buffer;
	buffer.Resize(20, 10);
	BPrivate::DrawText(buffer, "Port", BPoint(0, 8), 10, buffer.Bounds(), make_color(0, 0, 0));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_NE(buffer.PixelAt(1, 5).alpha, 0);
}

} // namespace
