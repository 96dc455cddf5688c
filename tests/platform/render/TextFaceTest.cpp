// Text in the kit's face: the widths that the system's labels need, anti-aliased drawing inside
// the line's box, the face chosen from the environment and the desktop's fonts, the built-in
// glyphs when no font file loads, and a glyph cache that stays within its bound.
#include "InterfaceTestSupport.h"
#include "TestFolders.h"

#include <BuiltinGlyphs.h>
#include <TextFace.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace interface_test;

constexpr char kCondensed[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
constexpr char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The UTF-8 text of the code points [first, first + count).
std::string CodePoints(uint32 first, uint32 count)
{
	std::string text;
	for (uint32 c = first; c < first + count; c++) {
		if (c < 0x80) {
			text += char(c);
		} else if (c < 0x800) {
			text += char(0xc0 | c >> 6);
			text += char(0x80 | (c & 0x3f));
		} else {
			text += char(0xe0 | c >> 12);
			text += char(0x80 | (c >> 6 & 0x3f));
			text += char(0x80 | (c & 0x3f));
		}
	}
	return text;
}

// The text drawn in black on white at `size`, the baseline at (2, 14).
BPrivate::FrameBuffer Drawn(const char* text, float size, int32 width = 100, int32 height = 24)
{
	BPrivate::FrameBuffer buffer;
	buffer.Resize(width, height);
	std::fill(buffer.bits.begin(), buffer.bits.end(), uint8(255));
	BPrivate::DrawText(buffer, text, BPoint(2, 14), size, buffer.Bounds(), make_color(0, 0, 0));
	return buffer;
}

class TextFaceTest : public testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(BPrivate::UseFontFile(kCondensed)); }
	void TearDown() override { BPrivate::UseFontFile(kCondensed); }
};

TEST_F(TextFaceTest, ThePreferencesLabelsFitTheirDividersAtThePlainSize)
{
	// Each label starts one pixel in and must end before the field's frame at the divider, in the
	// face the windows are laid out for and in the built-in glyphs alike.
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
	for (const char* face : {kCondensed, ""}) {
		SCOPED_TRACE(face);
		ASSERT_TRUE(BPrivate::UseFontFile(face));
		for (const Case& c : cases) {
			SCOPED_TRACE(c.label);
			float width = view.StringWidth(c.label);
			EXPECT_GT(width, float(std::strlen(c.label)) * 2);
			EXPECT_LT(1 + width, c.divider);
		}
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
	// P, o, r and t, each with the gap after it.
	EXPECT_EQ(BPrivate::TextWidth("Port", 10), 4 + 1 + 4 + 1 + 3 + 1 + 3 + 1);
	// Measuring and drawing go on quietly.
	testing::internal::CaptureStderr();
	BPrivate::FrameBuffer buffer = Drawn("Port", 10);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	// The stem of the P, from the cap height down to the baseline.
	for (int32 y = 14 - 7; y < 14; y++)
		EXPECT_EQ(buffer.PixelAt(2, y).red, 0) << y;
}

TEST_F(TextFaceTest, TheBuiltInGlyphsAreTheLettersOfTheirTableAndNoTwoAlike)
{
	ASSERT_TRUE(BPrivate::UseFontFile(""));
	struct Case {
		float size;
		int32 scale;
	} cases[] = {{10, 1}, {20, 2}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.size);
		// Each picture as text, one character per pixel, to find two glyphs alike.
		std::map<std::string, char> pictures;
		for (char character = ' '; character <= '~'; character++) {
			SCOPED_TRACE(std::string(1, character));
			const char text[] = {character, '\0'};
			BPrivate::FrameBuffer buffer = Drawn(text, c.size, 16, 36);
			const BPrivate::BuiltinGlyph& glyph = BPrivate::BuiltinGlyphOf(uint8(character));
			EXPECT_EQ(BPrivate::TextWidth(text, c.size), float((glyph.width + 1) * c.scale));
			const int32 top = 14 - BPrivate::kBuiltinRowsAbove * c.scale;
			std::string picture;
			int wrong = 0;
			for (int32 y = 0; y < buffer.height; y++) {
				for (int32 x = 0; x < buffer.width; x++) {
					int32 column = (x - 2) / c.scale, row = (y - top) / c.scale;
					bool inside = x >= 2 && y >= top && column < glyph.width && row < BPrivate::kBuiltinRows;
					bool want = inside && glyph.Inked(column, row);
					bool inked = buffer.PixelAt(x, y).red == 0;
					wrong += inked != want || (!inked && buffer.PixelAt(x, y).red != 255);
					if (inside)
						picture += inked ? '#' : '.';
				}
			}
			EXPECT_EQ(wrong, 0);
			auto [alike, fresh] = pictures.emplace(picture, character);
			EXPECT_TRUE(fresh) << "drawn as " << alike->second << " is";
			if (character != ' ') {
				EXPECT_NE(picture.find('#'), std::string::npos) << "blank";
			}
		}
	}
	// Every other character is one box, as wide as a letter: a two-byte é, a three-byte €.
	const BPrivate::BuiltinGlyph& box = BPrivate::BuiltinGlyphOf(0xe9);
	EXPECT_EQ(&BPrivate::BuiltinGlyphOf(0x20ac), &box);
	EXPECT_EQ(BPrivate::TextWidth("\xc3\xa9\xe2\x82\xac", 10), float(2 * (box.width + 1)));
	for (char character = ' '; character <= '~'; character++)
		EXPECT_NE(&BPrivate::BuiltinGlyphOf(uint8(character)), &box) << character;
}

TEST_F(TextFaceTest, TheFirstCallChoosesFromTheEnvironmentThenFontconfig)
{
	// The desktop's matching prefers the condensed face exactly as the windows' layout needs; a
	// named file that cannot be used gives way to it, and a machine without fonts to the built-in
	// glyphs, each said in one line.
	TemporaryFolder folder("newsperch-fonts");
	std::string noFonts =
	        folder.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" +
	                                           folder.File("cache") + "</cachedir></fontconfig>\n");
	struct Case {
		const char* what;
		std::optional<std::string> named;
		std::optional<std::string> configuration;
		std::string want;
		std::vector<std::string> said;
	} cases[] = {
	        {"unset", std::nullopt, std::nullopt, kCondensed, {}},
	        {"a file", kSans, std::nullopt, kSans, {}},
	        {"empty", "", std::nullopt, "", {}},
	        {"pointing nowhere",
	         "/nonexistent/font.ttf",
	         std::nullopt,
	         kCondensed,
	         {"interface kit: cannot use the font /nonexistent/font.ttf",
	          std::string("drawn in ") + kCondensed}},
	        {"unset, no fonts",
	         std::nullopt,
	         noFonts,
	         "",
	         {"interface kit: fontconfig finds no font for text; text is drawn in built-in glyphs"}},
	        {"pointing nowhere, no fonts",
	         "/nonexistent/font.ttf",
	         noFonts,
	         "",
	         {"interface kit: cannot use the font /nonexistent/font.ttf", "drawn in built-in glyphs"}},
	};
	EnvironmentValue font("NEWSPERCH_FONT");
	EnvironmentValue fontconfig("FONTCONFIG_FILE");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		font.Set(c.named);
		fontconfig.Set(c.configuration);
		BPrivate::ChooseFaceAgain();
		testing::internal::CaptureStderr();
		EXPECT_EQ(BPrivate::FontFileInUse(), c.want);
		EXPECT_GT(BPrivate::TextWidth("Port", 10), 0);
		std::string said = testing::internal::GetCapturedStderr();
		EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.said.empty() ? 0 : 1) << said;
		for (const std::string& part : c.said)
			EXPECT_NE(said.find(part), std::string::npos) << said;
	}
}

TEST_F(TextFaceTest, TheGlyphCacheLevelsOffAndADroppedGlyphDrawsTheSame)
{
	BPrivate::FrameBuffer first = Drawn("Save Settings", 10);
	EXPECT_EQ(Drawn("Save Settings", 10).bits, first.bits);
	// Fresh code points at two sizes, as a feed's titles may bring them: well over what the bound
	// holds, so that the glyphs drawn above are the least recently used and go first.
	size_t fed = 0, most = 0;
	for (float size : {10.0f, 24.0f}) {
		for (uint32 c = 0xa0; c < 0x3000; c += 64, fed += 64) {
			BPrivate::TextWidth(CodePoints(c, 64).c_str(), size);
			most = std::max(most, BPrivate::GlyphCacheInUse().bytes);
		}
	}
	BPrivate::GlyphCacheLevel level = BPrivate::GlyphCacheInUse();
	EXPECT_LE(most, BPrivate::kGlyphCacheBytes);
	EXPECT_GT(level.bytes, BPrivate::kGlyphCacheBytes / 2) << "the feed never filled the cache";
	EXPECT_LT(level.glyphs, fed / 4);
	EXPECT_EQ(Drawn("Save Settings", 10).bits, first.bits);
}

TEST_F(TextFaceTest, CallsFromManyThreadsAgreeWithOneThread)
{
	// Each thread measures and draws its own fresh characters, so that the threads render, keep
	// and drop glyphs in the one cache at the same time.
	constexpr int kThreads = 4;
	constexpr uint32 kEach = 0x600;
	struct Result {
		std::vector<float> widths;
		std::vector<uint8> bits;
	};
	auto run = [](int thread) {
		Result result;
		for (uint32 c = 0xa0 + uint32(thread) * kEach; c < 0xa0 + uint32(thread + 1) * kEach; c += 16)
			result.widths.push_back(BPrivate::TextWidth(CodePoints(c, 16).c_str(), 24));
		result.bits = Drawn(CodePoints(0xa0 + uint32(thread) * kEach, 8).c_str(), 24).bits;
		return result;
	};
	std::vector<Result> alone;
	for (int t = 0; t < kThreads; t++)
		alone.push_back(run(t));
	std::vector<Result> together(kThreads);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++)
		threads.emplace_back([&, t] { together[size_t(t)] = run(t); });
	for (std::thread& thread : threads)
		thread.join();
	for (int t = 0; t < kThreads; t++) {
		SCOPED_TRACE(t);
		EXPECT_EQ(together[size_t(t)].widths, alone[size_t(t)].widths);
		EXPECT_EQ(together[size_t(t)].bits, alone[size_t(t)].bits);
	}
	EXPECT_LE(BPrivate::GlyphCacheInUse().bytes, BPrivate::kGlyphCacheBytes);
}

} // namespace
