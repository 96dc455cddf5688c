// Internal to the interface kit: the one face in which views draw and measure text.
//
// Built with FreeType and fontconfig, it is the font file that $NEWSPERCH_FONT names, when that
// is set and loads, else the first face that loads of those the desktop's font matching ranks for
// the kit (FontMatch.h: DejaVu Sans Condensed, for which the windows are laid out, then DejaVu
// Sans, then the desktop's sans-serif faces), anti-aliased. With $NEWSPERCH_FONT set but empty,
// without FreeType, or when no face loads, it is the kit's bitmap glyphs (BuiltinGlyphs.h:
// legible printable ASCII, a box for every other character). The face is chosen at the first
// call. When the built-in glyphs stand in unasked, or a named file does not load, one line on
// standard error says so, once.
//
// Rendered glyphs are kept for reuse up to kGlyphCacheBytes, the least recently used dropped
// first; a dropped glyph is rendered again when it is next drawn, to the same pixels.
//
// Every call is safe from any thread.
#pragma once

#include <GraphicsDefs.h>
#include <Painter.h>
#include <Rect.h>

#include <cstddef>
#include <string>

namespace BPrivate {

// The size of text in views and menus unless they set another: the platform's plain font size.
inline constexpr float kDefaultFontSize = 10;
// The bound of the glyph cache, which text from outside (a feed's titles) fills at will: at the
// plain size near 3,000 glyphs. One glyph larger than the bound is kept alone.
inline constexpr size_t kGlyphCacheBytes = 512 * 1024;

struct TextMetrics {
	// Above and below the baseline, in whole pixels.
	float ascent = 0;
	float descent = 0;
};

TextMetrics MetricsOf(float size);
// The advance of the whole UTF-8 text; the same text drawn at x ends at x + the width.
float TextWidth(const char* text, float size);
// Draws the UTF-8 text with its baseline's left end at `baseline` (buffer coordinates), blending
// `color` by each pixel's coverage; touches only pixels inside `clip` and the buffer.
void DrawText(FrameBuffer& buffer, const char* text, BPoint baseline, float size, BRect clip,
              rgb_color color);
// The baseline that centres a line of text of `size` in a box `height` pixels tall.
float CenteredBaseline(float height, float size);

// The file whose face is in use; empty for the built-in glyphs.
std::string FontFileInUse();
// Switches to the face in `path` (empty: the built-in glyphs) for every later call; false, with
// the built-in glyphs in use and the reason on standard error, when it cannot be loaded. For
// tests and tools that must name the font they compare.
bool UseFontFile(const std::string& path);
// Forgets the face in use: the next call chooses as the first call of the process does, from
// $NEWSPERCH_FONT and the desktop's fonts as they are then, and says again what it says. For
// tests.
void ChooseFaceAgain();

struct GlyphCacheLevel {
	size_t bytes = 0;
	size_t glyphs = 0;
};
// What the glyph cache holds now (bytes as GlyphCache.h counts them). For tests.
GlyphCacheLevel GlyphCacheInUse();

} // namespace BPrivate
