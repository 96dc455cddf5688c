/*
 * Turns a window's flat list of views into text fields and buttons on a character grid and draws
 * them on a canvas. LayOutForm keeps the views it can show and converts their pixel frames to
 * lines and columns; the sizes it stores are what FormFits, DrawForm and ControlAt work with.
 * DrawForm draws the full box when it fits, otherwise a short box with one control, and both ways
 * go through Border and DrawControl. Layout and drawing must use the same unicode setting, since
 * text is measured in one and drawn in the other.
 */
#include "WindowForm.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace DeskbarHost {

namespace {

constexpr float kPixelsPerLine = 15;
constexpr float kPixelsPerColumn = 8;
// FieldText keeps one cell free for the cursor, so the narrowest field still shows five cells of
// text.
constexpr int kLeastField = 6;
constexpr int kWidestLabel = 40;

// Cuts the fraction off: edges at 10 and 25 give 17.
BPoint Middle(BRect frame)
{
	return BPoint(float(int32((frame.left + frame.right) / 2)), float(int32((frame.top + frame.bottom) / 2)));
}

// Rounds to the nearest cell: at 15 pixels a line, 22 pixels give 1 and 23 give 2.
int Cells(float pixels, float per)
{
	return int(std::lround(pixels / per));
}

// LayOutForm measures this same string for the button's width, so the drawn button covers the
// cells that ControlAt matches.
std::string ButtonText(const std::string& label, bool unicode)
{
	return "[ " + FitText(label, kWidestLabel, unicode) + " ]";
}

// A text field's text as it fits: its end, where typing goes.
std::string FieldText(const std::string& text, int width, bool unicode)
{
	std::string shown = text;
	while (!shown.empty() && CellWidth(shown, unicode) > width - 1) {
		size_t cut = 1;
		// Takes the continuation bytes along with their lead byte, so that no UTF-8 character is
		// cut in half.
		while (cut < shown.size() && (static_cast<unsigned char>(shown[cut]) & 0xc0) == 0x80)
			cut++;
		shown.erase(0, cut);
	}
	return FitText(shown, width, unicode);
}

// Draws one control from `column`; where its field's text ends.
std::pair<int, int> DrawControl(Canvas& canvas, const FormControl& control, int row, int column, bool front)
{
	bool unicode = canvas.Unicode();
	CellStyle plain;
	std::pair<int, int> cursor(-1, -1);
	if (control.kind == FormControl::Kind::Button) {
		CellStyle style;
		style.bold = true;
		style.reverse = control.focused && front;
		canvas.Text(row, column, ButtonText(control.label, unicode), style);
		return cursor;
	}
	// Without a label there is no separating blank either, just as FormControl::Width counts it.
	if (control.labelWidth > 0) {
		canvas.Text(row, column, FitText(control.label, control.labelWidth, unicode), plain);
		column += control.labelWidth + 1;
	}
	CellStyle field;
	field.underline = true;
	field.reverse = control.focused && front;
	std::string text = FieldText(control.text, control.fieldWidth, unicode);
	int used = CellWidth(text, unicode);
	// Blanks fill the field to its full width so that the underline shows its empty part too: 4
	// cells of text in a field of 10 get 6 blanks.
	canvas.Text(row, column, text + std::string(size_t(std::max(0, control.fieldWidth - used)), ' '), field);
	if (control.focused)
		cursor = {row, column + std::min(used, control.fieldWidth - 1)};
	return cursor;
}

void Border(Canvas& canvas, int row, int column, int height, int width, const std::string& title,
            const std::string& hint, bool front)
{
	bool unicode = canvas.Unicode();
	CellStyle plain;
	// Blanks the inside first, so that nothing drawn there earlier shows between the controls.
	for (int i = 1; i < height - 1; i++)
		canvas.Text(row + i, column + 1, std::string(size_t(std::max(0, width - 2)), ' '), plain);
	canvas.Frame(row, column, height, width, plain);
	CellStyle heading;
	heading.bold = true;
	heading.reverse = front;
	// At width 20 the title gets 10 cells and a blank on each side, columns 2 to 13, which keeps
	// it clear of the "[x]" at columns 16 to 18.
	canvas.Text(row, column + 2, " " + FitText(title, std::max(0, width - 10), unicode) + " ", heading);
	if (width >= 6)
		canvas.Text(row, column + width - 4, "[x]", plain);
	if (!hint.empty() && width > 6)
		canvas.Text(row + height - 1, column + 2, " " + FitText(hint, width - 6, unicode) + " ", plain);
}

} // namespace

int WindowForm::Focused() const
{
	for (size_t i = 0; i < controls.size(); i++) {
		if (controls[i].focused)
			return int(i);
	}
	return -1;
}

int WindowForm::ControlAt(int line, int column) const
{
	for (size_t i = 0; i < controls.size(); i++) {
		const FormControl& control = controls[i];
		// The end is exclusive, so the blanks between two controls belong to neither.
		if (control.line == line && column >= control.column && column < control.column + control.Width())
			return int(i);
	}
	return -1;
}

WindowForm LayOutForm(InterfaceHost::window_id id, const std::string& title,
                      const std::vector<InterfaceHost::ViewInfo>& views, bool unicode)
{
	WindowForm form;
	form.id = id;
	form.title = title;
	struct Placed {
		FormControl control;
		BRect frame;
	};
	std::vector<Placed> placed;
	for (size_t i = 0; i < views.size(); i++) {
		const InterfaceHost::ViewInfo& view = views[i];
		// Relies on the tree's order: a view's first child is the next entry, one with a greater
		// depth.
		bool hasField = i + 1 < views.size() && views[i + 1].depth > view.depth &&
		                views[i + 1].className == "BTextView";
		Placed one;
		one.frame = view.frame;
		FormControl& control = one.control;
		control.label = view.label;
		control.focused = view.focused;
		if (view.className == "BTextControl" || (!view.label.empty() && hasField)) {
			control.kind = FormControl::Kind::Text;
			control.text = view.text;
			BRect field = hasField ? views[i + 1].frame : view.frame;
			control.target = Middle(field);
			control.labelWidth = std::min(CellWidth(view.label, unicode), kWidestLabel);
			// A frame includes both its edges, hence the 1: from 0 to 79 is 80 pixels, or 10
			// cells.
			control.fieldWidth = std::max(kLeastField, Cells(field.Width() + 1, kPixelsPerColumn));
			// The focus may be on the inner text view instead of the control around it.
			control.focused = view.focused || (hasField && views[i + 1].focused);
			if (hasField)
				i++;
		} else if (view.className == "BTextView") {
			control.kind = FormControl::Kind::Text;
			control.text = view.text;
			control.target = Middle(view.frame);
			control.fieldWidth = std::max(kLeastField, Cells(view.frame.Width() + 1, kPixelsPerColumn));
		} else if (!view.label.empty()) {
			// A button, or a control of the program's own with a label: a click presses it.
			control.kind = FormControl::Kind::Button;
			control.target = Middle(view.frame);
			// Measured from the text, not the frame, so a button can come out wider than its frame
			// and push its neighbour right.
			control.fieldWidth = CellWidth(ButtonText(view.label, unicode), unicode);
		} else {
			// Containers without a label take no cell themselves; their children still come up as
			// entries of their own.
			continue;
		}
		placed.push_back(one);
	}
	if (placed.empty())
		return form;
	// Measured from the kept controls only, so the window's outer margins cost no cells.
	float top = placed[0].frame.top, left = placed[0].frame.left;
	for (const Placed& one : placed) {
		top = std::min(top, one.frame.top);
		left = std::min(left, one.frame.left);
	}
	// Holds pointers into `placed`, which must not grow from here on.
	std::map<int, std::vector<Placed*>> lines;
	for (Placed& one : placed)
		lines[Cells(one.frame.top - top, kPixelsPerLine)].push_back(&one);
	for (auto& [line, row] : lines) {
		std::stable_sort(row.begin(), row.end(),
		                 [](const Placed* a, const Placed* b) { return a->frame.left < b->frame.left; });
		int end = 0;
		for (Placed* one : row) {
			FormControl& control = one->control;
			control.line = line;
			// Leaves two blank cells after the control before. One of width 8 at column 1 ends at
			// 9; the next, 40 pixels from the left, would go to column 6 but moves to 11.
			control.column =
			        std::max(1 + Cells(one->frame.left - left, kPixelsPerColumn), end == 0 ? 1 : end + 2);
			end = control.column + control.Width();
			form.columns = std::max(form.columns, end + 1);
		}
		form.lines = std::max(form.lines, line + 1);
	}
	// In the order of the tree, as Tab goes through them.
	for (Placed& one : placed)
		form.controls.push_back(one.control);
	return form;
}

bool FormFits(const Canvas& canvas, const WindowForm& form, int row)
{
	return form.Width() <= canvas.Columns() && row + form.Height() <= canvas.Rows();
}

std::pair<int, int> DrawForm(Canvas& canvas, const WindowForm& form, int row, int column, bool front,
                             const std::string& hint)
{
	std::pair<int, int> cursor(-1, -1);
	if (FormFits(canvas, form, row)) {
		// Moves the box left when it would run off the right edge: 30 cells wide at column 60 of
		// 80 starts at 50. FormFits therefore need not look at the column.
		column = std::max(0, std::min(column, canvas.Columns() - form.Width()));
		Border(canvas, row, column, form.Height(), form.Width(), form.title, hint, front);
		for (const FormControl& control : form.controls) {
			std::pair<int, int> at =
			        DrawControl(canvas, control, row + 1 + control.line, column + 1 + control.column, front);
			if (at.first >= 0 && front)
				cursor = at;
		}
		return cursor;
	}
	// Too large for the screen: what it needs, and the control that has the focus (else the
	// first), so that Tab still walks through them all.
	int width = canvas.Columns();
	row = std::max(0, std::min(row, canvas.Rows() - kShortFormHeight));
	Border(canvas, row, 0, kShortFormHeight, width, form.title, hint, front);
	CellStyle plain;
	canvas.Text(row + 1, 2,
	            FitText("does not fit: needs " + std::to_string(form.Width()) + " by " +
	                            std::to_string(form.Height()) + " cells; Tab walks through it",
	                    width - 4, canvas.Unicode()),
	            plain);
	int focused = form.Focused();
	if (!form.controls.empty()) {
		// A copy, so that the widths cut below leave the form's own layout alone.
		FormControl control = form.controls[size_t(focused >= 0 ? focused : 0)];
		// The label as long as the room allows, the field at least its least.
		control.labelWidth = std::min(control.labelWidth, std::max(0, width - 4 - kLeastField - 1));
		control.fieldWidth =
		        std::min(control.fieldWidth, std::max(kLeastField, width - 5 - control.labelWidth));
		std::pair<int, int> at = DrawControl(canvas, control, row + 3, 2, front);
		if (at.first >= 0 && front)
			cursor = at;
	}
	return cursor;
}

} // namespace DeskbarHost
