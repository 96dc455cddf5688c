// The glyphs are drawn here as a sheet, so that a reader sees them; the table is built from it
// when the kit compiles, and a sheet that draws a glyph twice, leaves one out or gives one rows
// of different widths does not compile.
#include <BuiltinGlyphs.h>

#include <Utf8.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace BPrivate {

namespace {

// Each block names its characters, then gives their rows side by side, one blank between
// glyphs: '#' is ink, '.' paper. DEL's place holds the box that stands for every other code point.
struct SheetBlock {
	// Order matters here: the first character takes the first glyph of every row, the second the
	// next. Build can't notice two names swapped, so a new glyph has to go at the same position in
	// the string and in all its rows.
	const char* characters;
	// From top to bottom. A block with fewer strings leaves null pointers at the end, and reading
	// one while compiling stops the build.
	const char* rows[kBuiltinRows];
};

// The blocks may come in any order, since Build places each glyph by its character code. A
// backslash escape counts as one character.
constexpr SheetBlock kSheet[] = {
        {" !\"#$%&'()*+,-.",
         {
                 ".. # #.# ..... ..#.. ##... .##.. # .# #. ..... ..... .. .... .",
                 ".. # #.# .#.#. .#### ##..# #..#. # #. .# ..#.. ..#.. .. .... .",
                 ".. # ... ##### #.#.. ...#. #.#.. . #. .# #.#.# ..#.. .. .... .",
                 ".. # ... .#.#. .###. ..#.. .#... . #. .# .###. ##### .. #### .",
                 ".. # ... ##### ..#.# .#... #.#.# . #. .# #.#.# ..#.. .. .... .",
                 ".. . ... .#.#. ####. #..## #..#. . #. .# ..#.. ..#.. .# .... .",
                 ".. # ... ..... ..#.. ...## .##.# . .# #. ..... ..... .# .... #",
                 ".. . ... ..... ..... ..... ..... . .. .. ..... ..... #. .... .",
                 ".. . ... ..... ..... ..... ..... . .. .. ..... ..... .. .... .",
         }},
        {"/0123456789:;<",
         {
                 "...# .##. .#. .##. ###. ..#. #### .##. #### .##. .##. . .. ...#",
                 "...# #..# ##. #..# ...# .##. #... #... ...# #..# #..# . .. ..#.",
                 "..#. #.## .#. ...# ...# #.#. ###. #... ...# #..# #..# . .. .#..",
                 ".#.. ##.# .#. ..#. .##. #.#. ...# ###. ..#. .##. .### # .# #...",
                 ".#.. #..# .#. .#.. ...# #### ...# #..# .#.. #..# ...# . .. .#..",
                 "#... #..# .#. #... ...# ..#. #..# #..# .#.. #..# ...# . .. ..#.",
                 "#... .##. ### #### ###. ..#. .##. .##. .#.. .##. .##. # .# ...#",
                 ".... .... ... .... .... .... .... .... .... .... .... . #. ....",
                 ".... .... ... .... .... .... .... .... .... .... .... . .. ....",
         }},
        {"=>?@ABCDEFGH",
         {
                 ".... #... .##. .###. .##. ###. .##. ###. #### #### .##. #..#",
                 ".... .#.. #..# #...# #..# #..# #..# #..# #... #... #..# #..#",
                 "#### ..#. ...# #.### #..# #..# #... #..# #... #... #... #..#",
                 ".... ...# ..#. #.#.# #### ###. #... #..# ###. ###. #.## ####",
                 "#### ..#. .#.. #.### #..# #..# #... #..# #... #... #..# #..#",
                 ".... .#.. .... #.... #..# #..# #..# #..# #... #... #..# #..#",
                 ".... #... .#.. .###. #..# ###. .##. ###. #### #... .### #..#",
                 ".... .... .... ..... .... .... .... .... .... .... .... ....",
                 ".... .... .... ..... .... .... .... .... .... .... .... ....",
         }},
        {"IJKLMNOPQRST",
         {
                 "### ...# #..# #... #...# #...# .##. ###. .###. ###. .### #####",
                 ".#. ...# #..# #... ##.## #...# #..# #..# #...# #..# #... ..#..",
                 ".#. ...# #.#. #... #.#.# ##..# #..# #..# #...# #..# #... ..#..",
                 ".#. ...# ##.. #... #.#.# #.#.# #..# ###. #...# ###. .##. ..#..",
                 ".#. ...# #.#. #... #...# #..## #..# #... #.#.# #.#. ...# ..#..",
                 ".#. #..# #..# #... #...# #...# #..# #... #..#. #..# ...# ..#..",
                 "### .##. #..# #### #...# #...# .##. #... .##.# #..# ###. ..#..",
                 "... .... .... .... ..... ..... .... .... ..... .... .... .....",
                 "... .... .... .... ..... ..... .... .... ..... .... .... .....",
         }},
        {"UVWXYZ[\\]^_`a",
         {
                 "#..# #...# #...# #...# #...# ##### ## #... ## .#. .... #. ....",
                 "#..# #...# #...# #...# #...# ....# #. #... .# #.# .... .# ....",
                 "#..# #...# #...# .#.#. .#.#. ...#. #. .#.. .# ... .... .. .##.",
                 "#..# #...# #.#.# ..#.. ..#.. ..#.. #. .#.. .# ... .... .. ...#",
                 "#..# .#.#. #.#.# .#.#. ..#.. .#... #. ..#. .# ... .... .. .###",
                 "#..# .#.#. #.#.# #...# ..#.. #.... #. ...# .# ... .... .. #..#",
                 ".##. ..#.. .#.#. #...# ..#.. ##### ## ...# ## ... .... .. .###",
                 ".... ..... ..... ..... ..... ..... .. .... .. ... #### .. ....",
                 ".... ..... ..... ..... ..... ..... .. .... .. ... .... .. ....",
         }},
        {"bcdefghijklmno",
         {
                 "#... .... ...# .... .## .... #... # ..# #... #. ..... .... ....",
                 "#... .... ...# .... #.. .... #... . ... #... #. ..... .... ....",
                 "###. .### .### .##. ### .### ###. # ..# #..# #. ##.#. ###. .##.",
                 "#..# #... #..# #..# #.. #..# #..# # ..# #.#. #. #.#.# #..# #..#",
                 "#..# #... #..# #### #.. #..# #..# # ..# ##.. #. #.#.# #..# #..#",
                 "#..# #... #..# #... #.. #..# #..# # ..# #.#. #. #.#.# #..# #..#",
                 "###. .### .### .### #.. .### #..# # ..# #..# .# #.#.# #..# .##.",
                 ".... .... .... .... ... ...# .... . ..# .... .. ..... .... ....",
                 ".... .... .... .... ... ###. .... . ##. .... .. ..... .... ....",
         }},
        {"pqrstuvwxyz{|",
         {
                 ".... .... ... .... .#. .... ..... ..... ..... .... .... .## #",
                 ".... .... ... .... .#. .... ..... ..... ..... .... .... .#. #",
                 "###. .### #.# .### ### #..# #...# #...# #...# #..# #### .#. #",
                 "#..# #..# ##. #... .#. #..# #...# #...# .#.#. #..# ..#. #.. #",
                 "#..# #..# #.. .##. .#. #..# .#.#. #.#.# ..#.. #..# .#.. .#. #",
                 "#..# #..# #.. ...# .#. #..# .#.#. #.#.# .#.#. #..# #... .#. #",
                 "###. .### #.. ###. ..# .### ..#.. .#.#. #...# .### #### .## #",
                 "#... ...# ... .... ... .... ..... ..... ..... ...# .... ... #",
                 "#... ...# ... .... ... .... ..... ..... ..... ###. .... ... #",
         }},
        {"}~\x7f",
         {
                 "##. ..... ####",
                 ".#. ..... #..#",
                 ".#. .#... #..#",
                 "..# #.#.# #..#",
                 ".#. ...#. #..#",
                 ".#. ..... #..#",
                 "##. ..... ####",
                 "... ..... ....",
                 "... ..... ....",
         }},
};

// The table runs from kFirst to kBox without gaps, so a code's index is the code less kFirst: 'A'
// (0x41) is at 33, the box (0x7f) at 95, the last of 96.
constexpr int32 kFirst = 0x20;
constexpr int32 kBox = 0x7f;
// A row is packed into a uint8, one bit a column, so this can't go above 8 without a wider row
// type.
constexpr int32 kMostColumns = 5;

using Table = std::array<BuiltinGlyph, kBox - kFirst + 1>;

// Being consteval, it runs only in the compiler; a throw that is reached is no constant
// expression, so each one below is a compile error and none can happen at run time.
consteval Table Build()
{
	Table table{};
	// Kept apart from the table so that a glyph drawn twice and one never drawn can both be told.
	bool drawn[kBox - kFirst + 1] = {};
	for (const SheetBlock& block : kSheet) {
		for (int32 row = 0; row < kBuiltinRows; row++) {
			// One pointer walks the whole row while the inner loop walks the characters, so each
			// glyph starts where the one before it ended.
			const char* p = block.rows[row];
			for (const char* c = block.characters; *c != '\0'; c++) {
				// Through unsigned char, so that a byte above 0x7f gives an index past the end on
				// every platform, whether char is signed or not.
				int32 index = int32(static_cast<unsigned char>(*c)) - kFirst;
				if (index < 0 || index > kBox - kFirst)
					throw "a character outside the table";
				BuiltinGlyph& glyph = table[size_t(index)];
				int32 width = 0;
				uint8 bits = 0;
				// The leftmost column becomes the lowest bit: "#.##" sets bits 0, 2 and 3, which
				// makes 13. The run ends at the blank or at the end of the string.
				for (; *p == '#' || *p == '.'; p++, width++) {
					if (*p == '#')
						bits = uint8(bits | 1 << width);
				}
				// A width of 0 also catches a row that has run out of glyphs, or two blanks in a
				// row.
				if (width < 1 || width > kMostColumns)
					throw "a glyph of no width or too wide";
				// The top row settles the glyph's width; the rows after it are held to that.
				if (row == 0) {
					if (drawn[index])
						throw "a glyph drawn twice";
					drawn[index] = true;
					glyph.width = width;
				} else if (width != glyph.width) {
					throw "a glyph whose rows differ in width";
				}
				glyph.rows[row] = bits;
				// The blank is stepped over only between glyphs. After the last character p stays
				// where it is, for the check of the row's end below.
				if (c[1] != '\0' && *p++ != ' ')
					throw "glyphs not one blank apart";
			}
			if (*p != '\0')
				throw "more glyphs in a row than characters";
		}
	}
	for (bool glyph : drawn) {
		if (!glyph)
			throw "a glyph left out";
	}
	return table;
}

// Built during compilation, so it needs no set-up at start and can be read from any thread.
constexpr Table kTable = Build();

} // namespace

// Always gives a glyph, so callers need no check; the reference is into the constant table and
// stays valid.
const BuiltinGlyph& BuiltinGlyphOf(uint32 codePoint)
{
	// Control characters, line ends and tabs among them, get the box too, as does everything from
	// 0x7f up: 0xE9 becomes 0x7f, index 95.
	if (codePoint < uint32(kFirst) || codePoint >= uint32(kBox))
		codePoint = kBox;
	return kTable[codePoint - kFirst];
}

// How many pixels wide and high one cell of the sheet is drawn; at least 1.
int32 BuiltinScale(float size)
{
	// Written so that a size that is no number is the plain one.
	if (!(size >= 15))
		return 1;
	// Rounds a tenth of the size to the nearest whole number: 15 gives 2, 24 still 2, 25 gives 3.
	// The cap at 256 gives 26 at most and keeps an infinite size from reaching the conversion to
	// int32.
	return int32(std::min(size, 256.0f) / 10 + 0.5f);
}

// Ascent and descent together make kBuiltinRows + 1 rows, ten cells, so a line is about as high as
// the size asked for: size 20 has scale 2 and takes 20 pixels.
TextMetrics BuiltinMetrics(float size)
{
	int32 scale = BuiltinScale(size);
	// A row of paper above the tallest glyph keeps lines apart.
	return TextMetrics{float((kBuiltinRowsAbove + 1) * scale),
	                   float((kBuiltinRows - kBuiltinRowsAbove) * scale)};
}

// Counts one blank column after every glyph, the last one included, so the widths of two pieces
// add up to the width of the whole. "Hi" at size 12 is (4 + 1) + (1 + 1) = 7.
float BuiltinTextWidth(const char* text, float size)
{
	if (text == nullptr)
		return 0;
	int32 scale = BuiltinScale(size);
	int32 width = 0;
	// NextCodePoint moves text on past what it read, which is what ends the loop.
	while (*text != '\0')
		width += (BuiltinGlyphOf(NextCodePoint(text)).width + 1) * scale;
	return float(width);
}

// Paper is left untouched, so what is already in the buffer shows between the ink. A line end
// doesn't start a new line; it draws as the box.
void DrawBuiltinText(FrameBuffer& buffer, const char* text, BPoint baseline, float size, BRect clip,
                     rgb_color color)
{
	if (text == nullptr)
		return;
	int32 scale = BuiltinScale(size);
	// Whole pixels for the start keep every cell on the pixel grid, as all later steps are whole
	// multiples of the scale.
	float pen = std::round(baseline.x);
	// Row kBuiltinRowsAbove starts exactly at the rounded baseline; the rows before it lie above,
	// the tails of letters such as "g" from there down.
	float top = std::round(baseline.y) - float(kBuiltinRowsAbove * scale);
	while (*text != '\0') {
		const BuiltinGlyph& glyph = BuiltinGlyphOf(NextCodePoint(text));
		for (int32 row = 0; row < kBuiltinRows; row++) {
			for (int32 x = 0; x < glyph.width; x++) {
				if (!glyph.Inked(x, row))
					continue;
				float left = pen + float(x * scale);
				float y = top + float(row * scale);
				// The edges of a BRect are inclusive, hence scale - 1: at scale 2 a cell with left
				// 16 covers pixels 16 and 17, and at scale 1 a single pixel.
				FillRect(buffer, BRect(left, y, left + float(scale - 1), y + float(scale - 1)), clip, color,
				         B_OP_OVER);
			}
		}
		// Has to stay the same step as in BuiltinTextWidth, or measured and drawn text drift
		// apart.
		pen += float((glyph.width + 1) * scale);
	}
}

} // namespace BPrivate
