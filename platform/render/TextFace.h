// Internal to the interface kit: the one face in which views draw and measure text. Built with
// FreeType, it is DejaVu Sans Condensed (or DejaVu Sans), anti-aliased; without FreeType, or when
// no font file can be loaded, it is the kit's bitmap glyphs (BuiltinGlyphs.h: legible printable
// ASCII, a box for every other character), and the first use says so once on standard error.
// The font file is $NEWSPERCH_FONT when that is set (empty: the built-in glyphs), else the first
// DejaVu file found. Every call is safe from any thread.
#pragma once

#include <GraphicsDefs.h>
#include <Painter.h>
#include <Rect.h>

#include <string>

namespace BPrivate {

// The size of text in views and menus unless they set another: the platform's plain font size.
inline constexpr float kDefaultFontSize = 10;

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

} // namespace BPrivate
