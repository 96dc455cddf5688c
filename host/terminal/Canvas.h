// What the terminal front end draws on: cells in rows and columns, each with a text, colours
// and attributes. The screen (TerminalScreen.h) is one; the parts that lay things out (the menu
// boxes, the windows, the icons) draw through this alone, so that they can be tried on a grid in
// memory. Used on one thread.
#pragma once

#include <optional>
#include <string>

#include "Palette.h"

namespace DeskbarHost {

struct CellStyle {
	// Nothing: the terminal's own colour.
	std::optional<Colour> foreground;
	std::optional<Colour> background;
	bool bold = false;
	bool reverse = false;
	bool underline = false;
	bool dim = false;

	bool operator==(const CellStyle& other) const = default;
};

class Canvas {
public:
	virtual ~Canvas() = default;

	virtual int Rows() const = 0;
	virtual int Columns() const = 0;
	// Whether it shows UTF-8 (block and line characters); when not, every text is ASCII.
	virtual bool Unicode() const = 0;

	// `text` (UTF-8, one cell per character as wcwidth counts it) from the cell at `row` and
	// `column` on, cut at the right edge; nothing outside the canvas.
	virtual void Text(int row, int column, const std::string& text, const CellStyle& style) = 0;
	// A box's border around `height` by `width` cells whose top left corner is at `row`,
	// `column`, the inside left as it is.
	virtual void Frame(int row, int column, int height, int width, const CellStyle& style) = 0;
	// A line across a box from its left border to its right one (a menu's separator).
	virtual void Rule(int row, int column, int width, const CellStyle& style) = 0;
};

// The number of cells `text` (UTF-8) takes; ASCII-only text counts its bytes.
int CellWidth(const std::string& text, bool unicode);
// `text` cut to `width` cells, its last cell a cut mark ("~") when it was longer and `mark`; with
// `unicode` false, each character outside ASCII as "?".
std::string FitText(const std::string& text, int width, bool unicode, bool mark = true);

} // namespace DeskbarHost
