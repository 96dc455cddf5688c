// Internal to the renderer: the kit's own bitmap glyphs, the face of the last resort when no font
// file can be used. Printable ASCII (U+0020 to U+007E) has a glyph of its own, 1 to 5 pixels
// wide, 7 tall above the baseline and up to 2 below it; every other code point is drawn as a
// hollow box. At larger sizes each pixel becomes a square (see BuiltinScale). The glyphs are
// constant data: every call is safe from any thread.
#pragma once

#include <TextFace.h>

namespace BPrivate {

inline constexpr int32 kBuiltinRows = 9;
// The rows above the baseline; the rest hang below it.
inline constexpr int32 kBuiltinRowsAbove = 7;

struct BuiltinGlyph {
	// In glyph pixels; the advance is one more, the gap before the next glyph.
	int32 width = 0;
	// From the top; bit x of a row is column x from the left.
	uint8 rows[kBuiltinRows] = {};

	bool Inked(int32 x, int32 row) const { return (rows[row] >> x & 1) != 0; }
};

// The glyph of `codePoint`; the hollow box for anything but printable ASCII. Valid for ever.
const BuiltinGlyph& BuiltinGlyphOf(uint32 codePoint);
// The screen pixels per glyph pixel at `size`: one per ten pixels of size, rounded, at least one.
int32 BuiltinScale(float size);

// The face's calls of TextFace.h, in these glyphs.
TextMetrics BuiltinMetrics(float size);
float BuiltinTextWidth(const char* text, float size);
void DrawBuiltinText(FrameBuffer& buffer, const char* text, BPoint baseline, float size, BRect clip,
                     rgb_color color);

} // namespace BPrivate
