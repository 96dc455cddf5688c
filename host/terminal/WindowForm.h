// A window of the kit as the terminal draws it, from the views the window publishes
// (InterfaceHost::GetViews): its text controls (label and field, the text as the view shows it,
// masked where it masks) and its buttons, each on the line and near the column its frame gives
// (15 pixels a line, 8 a column), moved right where the one before needs the room; the focus as
// the window has it. A window larger than the screen is drawn as one line that says so and shows
// the focused control, so that Tab still gets through it. Pure, any thread.
#pragma once

#include <InterfaceHost.h>

#include <string>
#include <vector>

#include "Canvas.h"

namespace DeskbarHost {

struct FormControl {
	enum class Kind { Text, Button };
	Kind kind = Kind::Text;
	std::string label;
	// A text control's text as shown.
	std::string text;
	bool focused = false;
	// Where a click reaches it, in the window's coordinates: a text control's field, a button's
	// middle.
	BPoint target;
	// Inside the window's box.
	int line = 0;
	int column = 0;
	// The label's cells (a text control's), and the field's or the whole button's.
	int labelWidth = 0;
	int fieldWidth = 0;

	int Width() const
	{
		return kind == Kind::Text ? labelWidth + (labelWidth > 0 ? 1 : 0) + fieldWidth : fieldWidth;
	}
};

struct WindowForm {
	InterfaceHost::window_id id = -1;
	std::string title;
	std::vector<FormControl> controls;
	// The inside of the box, in cells.
	int lines = 0;
	int columns = 0;

	// The box with its border.
	int Height() const { return lines + 2; }
	int Width() const { return columns + 2; }
	// The focused control's index, -1 for none.
	int Focused() const;
	// The control under a cell of the inside, -1 for none.
	int ControlAt(int line, int column) const;
};

WindowForm LayOutForm(InterfaceHost::window_id id, const std::string& title,
                      const std::vector<InterfaceHost::ViewInfo>& views, bool unicode);

// Draws the form's box with its top left corner at (`row`, `column`), the title in the top
// border, "[x]" (the close box) at its right end and `hint` in the bottom one; `front` for the
// window that takes the keys. Where the box does not fit in `rows` by `columns` from there, draws
// the short form instead (ShortForm). Where the focused field's text ends, for the cursor (-1, -1
// for none).
std::pair<int, int> DrawForm(Canvas& canvas, const WindowForm& form, int row, int column, bool front,
                             const std::string& hint);

// Whether the whole box fits below `row` on the canvas.
bool FormFits(const Canvas& canvas, const WindowForm& form, int row);
// The short form's size: three lines inside a box as wide as the canvas.
constexpr int kShortFormHeight = 5;

} // namespace DeskbarHost
