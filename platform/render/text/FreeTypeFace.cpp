// Text through FreeType in the face that the desktop's font matching finds, with the built-in
// glyphs as the fallback when no face loads.
#include <TextFace.h>

#include <BuiltinGlyphs.h>
#include <FontMatch.h>
#include <GlyphCache.h>
#include <Utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "FontLibraries.h"

namespace BPrivate {

namespace {

constexpr float kSmallestSize = 1;
constexpr float kLargestSize = 256;

// The one face of the process and all that depends on it. The helpers below that take a State
// expect the caller to hold its lock and do not take it themselves.
struct State {
	std::mutex lock;
	// Guarded by lock.
	bool chosen = false;
	// Started by the first Load that needs it and kept through Unload, so a change of face does
	// not start FreeType again.
	FT_Library library = nullptr;
	FT_Face face = nullptr;
	std::string path;
	// By size in 1/64 pixel and code point.
	GlyphCache glyphs{kGlyphCacheBytes};
	// The key set on the face; -1 matches no key, since SizeKey gives at least 64.
	int32 sizeSet = -1;
};

State& TheState()
{
	// Never destroyed: a window's thread may still draw after main has returned.
	static State* state = new State;
	return *state;
}

// The cache is keyed by size and code point but not by face, so it has to be emptied whenever the
// face goes; otherwise the next face would draw with the old one's glyphs.
void Unload(State& state)
{
	if (state.face != nullptr)
		FreeType()->doneFace(state.face);
	state.face = nullptr;
	state.path.clear();
	state.glyphs.Clear();
	state.sizeSet = -1;
}

// The old face goes first, so a failure leaves no face at all, and text then falls back to the
// built-in glyphs. The reason is written only on failure.
bool Load(State& state, const FontFace& file, std::string* why)
{
	Unload(state);
	const FreeTypeCalls* ft = FreeType();
	if (ft == nullptr) {
		*why = "FreeType cannot be opened";
		return false;
	}
	if (state.library == nullptr && ft->initFreeType(&state.library) != 0) {
		state.library = nullptr;
		*why = "FreeType does not start";
		return false;
	}
	FT_Face face = nullptr;
	if (ft->newFace(state.library, file.file.c_str(), file.index, &face) != 0) {
		*why = "not a font file FreeType can read";
		return false;
	}
	// SetSize asks for arbitrary sizes, which a face of fixed bitmaps cannot give.
	if (!FT_IS_SCALABLE(face)) {
		ft->doneFace(face);
		*why = "not a scalable face";
		return false;
	}
	state.face = face;
	state.path = file.file;
	return true;
}

void Say(const std::string& what)
{
	std::fprintf(stderr, "interface kit: %s\n", what.c_str());
}

// The choice of the process: the named file, else the desktop's best face for the kit.
void Choose(State& state)
{
	if (state.chosen)
		return;
	// Set before the attempts, so that a failed search is not repeated, with its message, at every
	// text drawn.
	state.chosen = true;
	std::string passedOver;
	std::string why;
	if (const char* named = std::getenv("NEWSPERCH_FONT")) {
		// A variable that is set but empty selects the built-in glyphs without a search or a
		// message.
		if (*named == '\0')
			return;
		if (Load(state, FontFace{named, 0}, &why))
			return;
		passedOver = std::string("cannot use the font ") + named + ": " + why;
	}
	// A face that fontconfig lists and FreeType cannot read is passed over quietly, as the
	// desktop's own programs pass over it.
	for (const FontFace& face : MatchTextFaces()) {
		if (Load(state, face, &why)) {
			if (!passedOver.empty())
				Say(passedOver + "; text is drawn in " + face.file);
			return;
		}
	}
	Say((passedOver.empty() ? std::string("fontconfig finds no font for text") : passedOver) +
	    "; text is drawn in built-in glyphs");
}

// The size in 1/64 pixel, after clamping: 12.5 gives 800, 0.2 gives 64 and 1000 gives 16384. Sizes
// that round to the same key share their glyphs.
int32 SizeKey(float size)
{
	return int32(std::lround(std::clamp(size, kSmallestSize, kLargestSize) * 64));
}

bool SetSize(State& state, int32 key)
{
	if (state.sizeSet == key)
		return true;
	// At 72 dots per inch a point is a pixel, so the key, in 1/64 point, is the pixel size; width
	// 0 means the same as the height.
	if (FreeType()->setCharSize(state.face, 0, key, 72, 72) != 0)
		return false;
	state.sizeSet = key;
	return true;
}

// Valid until the next call: a glyph rendered now may push out the one before.
const Glyph& GlyphOf(State& state, int32 key, uint32 codePoint)
{
	if (const Glyph* held = state.glyphs.Find(key, codePoint))
		return *held;
	Glyph glyph;
	// Light hinting keeps the shapes crisp on the pixel grid vertically, while the advances stay
	// the designed ones, so that widths grow with the size and not with rounding.
	if (SetSize(state, key) &&
	    FreeType()->loadChar(state.face, codePoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
		FT_GlyphSlot slot = state.face->glyph;
		// The linear advance is in 16.16 fixed point: 425984 / 65536 is 6.5 pixels.
		glyph.advance = float(slot->linearHoriAdvance) / 65536.0f;
		const FT_Bitmap& bitmap = slot->bitmap;
		if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
			glyph.left = slot->bitmap_left;
			glyph.top = slot->bitmap_top;
			glyph.width = int32(bitmap.width);
			glyph.height = int32(bitmap.rows);
			glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.height));
			for (int32 y = 0; y < glyph.height; y++) {
				// The pitch is the step between rows in bytes and may exceed the width, so the
				// rows are copied one by one into a packed array.
				const uint8* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
				std::memcpy(glyph.coverage.data() + size_t(y) * size_t(glyph.width), row,
				            size_t(glyph.width));
			}
		}
	}
	// A glyph that failed to load goes into the cache as well, without coverage.
	return state.glyphs.Keep(key, codePoint, std::move(glyph));
}

// Blends by alpha out of 255, which alpha must not exceed; adding 127 rounds to the nearest: 200
// over 100 at 128 is (25600 + 12700 + 127) / 255 = 150.
uint8 Mix(uint8 source, uint8 destination, uint32 alpha)
{
	return uint8((source * alpha + destination * (255 - alpha) + 127) / 255);
}

} // namespace

TextMetrics MetricsOf(float size)
{
	State& state = TheState();
	std::lock_guard<std::mutex> guard(state.lock);
	Choose(state);
	if (state.face == nullptr)
		return BuiltinMetrics(size);
	if (!SetSize(state, SizeKey(size)))
		return TextMetrics{};
	// FreeType counts in 1/64 pixel, with the descender negative below the baseline. Both round up
	// to whole pixels: 740 gives 12 and -180 gives 3.
	const FT_Size_Metrics& metrics = state.face->size->metrics;
	return TextMetrics{std::ceil(float(metrics.ascender) / 64), std::ceil(float(-metrics.descender) / 64)};
}

float TextWidth(const char* text, float size)
{
	if (text == nullptr)
		return 0;
	State& state = TheState();
	std::lock_guard<std::mutex> guard(state.lock);
	Choose(state);
	if (state.face == nullptr)
		return BuiltinTextWidth(text, size);
	int32 key = SizeKey(size);
	float width = 0;
	while (*text != '\0')
		width += GlyphOf(state, key, NextCodePoint(text)).advance;
	return width;
}

void DrawText(FrameBuffer& buffer, const char* text, BPoint baseline, float size, BRect clip, rgb_color color)
{
	if (text == nullptr)
		return;
	State& state = TheState();
	std::lock_guard<std::mutex> guard(state.lock);
	Choose(state);
	if (state.face == nullptr) {
		DrawBuiltinText(buffer, text, baseline, size, clip, color);
		return;
	}
	// Besides clipping, this keeps the pixel writes below inside the buffer.
	BRect area = clip & buffer.Bounds();
	if (!area.IsValid())
		return;
	// The edges are inclusive, so fractions round inward: 2.3 to 9.7 covers columns 3 to 9.
	int32 clipLeft = int32(std::ceil(area.left));
	int32 clipTop = int32(std::ceil(area.top));
	int32 clipRight = int32(std::floor(area.right));
	int32 clipBottom = int32(std::floor(area.bottom));
	int32 key = SizeKey(size);
	int32 baseY = int32(std::lround(baseline.y));
	// The pen keeps its fraction and is rounded only to place a glyph, so errors do not add up:
	// advances of 6.4 put glyphs at 0, 6 and 13.
	float pen = baseline.x;
	while (*text != '\0') {
		const Glyph& glyph = GlyphOf(state, key, NextCodePoint(text));
		int32 originX = int32(std::lround(pen)) + glyph.left;
		int32 originY = baseY - glyph.top;
		// Starts at the first row inside the clip: with clipTop 10 and originY 7, y begins at 3.
		// The columns work likewise.
		for (int32 y = std::max(0, clipTop - originY); y < glyph.height && originY + y <= clipBottom; y++) {
			for (int32 x = std::max(0, clipLeft - originX); x < glyph.width && originX + x <= clipRight;
			     x++) {
				// Coverage scaled by the colour's own alpha: 128 and 128 give 64.
				uint32 alpha = uint32(glyph.coverage[size_t(y) * size_t(glyph.width) + size_t(x)]) *
				               color.alpha / 255;
				if (alpha == 0)
					continue;
				uint8* d = buffer.bits.data() +
				           (size_t(originY + y) * size_t(buffer.width) + size_t(originX + x)) * 4;
				d[0] = Mix(color.blue, d[0], alpha);
				d[1] = Mix(color.green, d[1], alpha);
				d[2] = Mix(color.red, d[2], alpha);
				// The alphas combine as source over destination: 64 over 128 gives 64 + 96 = 160,
				// and the sum cannot pass 255.
				d[3] = uint8(alpha + (d[3] * (255 - alpha) + 127) / 255);
			}
		}
		pen += glyph.advance;
	}
}

float CenteredBaseline(float height, float size)
{
	// MetricsOf takes the lock itself and the mutex is not recursive, so this must not be called
	// with the lock held.
	TextMetrics metrics = MetricsOf(size);
	return std::floor((height - metrics.ascent - metrics.descent) / 2 + metrics.ascent);
}

std::string FontFileInUse()
{
	State& state = TheState();
	std::lock_guard<std::mutex> guard(state.lock);
	Choose(state);
	return state.path;
}

bool UseFontFile(const std::string& path)
{
	State& state = TheState();
	std::lock_guard<std::mutex> guard(state.lock);
	// Counts as the choice even if the load fails, so that Choose does not replace it at the next
	// text.
	state.chosen = true;
	if (path.empty()) {
		Unload(state);
		return true;
	}
	std::string why;
	if (Load(state, FontFace{path, 0}, &why))
		return true;
	Say("cannot use the font " + path + ": " + why + "; text is drawn in built-in glyphs");
	return false;
}

// Only forgets the face; the next call that goes through Choose reads the environment and searches
// again.
void ChooseFaceAgain()
{
	State& state = TheState();
	std::lock_guard<std::mutex> guard(state.lock);
	Unload(state);
	state.chosen = false;
}

// Does not call Choose, so asking for the level never loads a face.
GlyphCacheLevel GlyphCacheInUse()
{
	State& state = TheState();
	std::lock_guard<std::mutex> guard(state.lock);
	return GlyphCacheLevel{state.glyphs.Bytes(), state.glyphs.Count()};
}

} // namespace BPrivate
