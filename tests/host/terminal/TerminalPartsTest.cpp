// The terminal front end's pieces in memory: the colours, the icon's cells, the menu boxes, the
// windows' forms and the tally of the news.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Canvas.h"
#include "IconCells.h"
#include "MenuBox.h"
#include "NewsTally.h"
#include "Palette.h"
#include "WindowForm.h"

using namespace DeskbarHost;

namespace {

// A canvas of text cells in memory, for what the pieces draw.
class GridCanvas : public Canvas {
public:
	// Both sizes must be at least 1, since Columns() reads the length of the first row.
	GridCanvas(int rows, int columns) : fCells(size_t(rows), std::string(size_t(columns), ' ')) {}
	int Rows() const override { return int(fCells.size()); }
	int Columns() const override { return int(fCells[0].size()); }
	bool Unicode() const override { return false; }
	void Text(int row, int column, const std::string& text, const CellStyle& style) override
	{
		// One byte goes to one cell, so text beyond ASCII would spread over several cells. That
		// fits Unicode() answering false.
		for (size_t i = 0; i < text.size(); i++)
			Put(row, column + int(i), text[i]);
		// The text is kept whole even where Put clips it. A later reversed text on the same row
		// replaces it, but plain text drawn over it does not remove it.
		if (style.reverse)
			fReversed[row] = text;
	}
	void Frame(int row, int column, int height, int width, const CellStyle&) override
	{
		for (int i = 0; i < width; i++) {
			Put(row, column + i, '-');
			Put(row + height - 1, column + i, '-');
		}
		// The sides leave out the first and last row, so the corners stay '-'.
		for (int i = 1; i < height - 1; i++) {
			Put(row + i, column, '|');
			Put(row + i, column + width - 1, '|');
		}
	}
	// A rule is '=' and not '-', so that a test can tell a separator from a frame's edge.
	void Rule(int row, int column, int width, const CellStyle&) override
	{
		for (int i = 0; i < width; i++)
			Put(row, column + i, '=');
	}
	std::string Row(int row) const { return fCells[size_t(row)]; }
	// The reversed text drawn on each row (the highlight, the focus).
	std::map<int, std::string> fReversed;

private:
	// Cells off the grid are dropped silently, so a piece that draws past the edge shows up as
	// missing text and not as a crash.
	void Put(int row, int column, char c)
	{
		if (row >= 0 && row < Rows() && column >= 0 && column < Columns())
			fCells[size_t(row)][size_t(column)] = c;
	}
	std::vector<std::string> fCells;
};

TEST(TerminalPartsTest, ColoursGoToTheNearestTheTerminalHas)
{
	struct Case {
		Colour colour;
		ColourDepth depth;
		// For Direct the number packs the channels, so 102, 153, 204 is 0x6699cc. For Palette256
		// the nearer of colour cube and grey ramp wins: 216 lies 1 from the cube's 215 (16 + 4*36
		// + 4*6 + 4 = 188) and 2 from the ramp's 218, while 220 lies 2 from 218 (232 + 21 = 253)
		// and 5 from 215. -1 means no colour.
		int want;
	} cases[] = {
	        {{255, 255, 255}, ColourDepth::Direct, 0xffffff},
	        {{102, 153, 204}, ColourDepth::Direct, 0x6699cc},
	        // Black as a value, never as the theme's own colour 0.
	        {{0, 0, 0}, ColourDepth::Direct, 8},
	        {{255, 0, 0}, ColourDepth::Palette256, 196},
	        {{0, 0, 0}, ColourDepth::Palette256, 16},
	        {{128, 128, 128}, ColourDepth::Palette256, 244},
	        {{216, 216, 216}, ColourDepth::Palette256, 188},
	        {{220, 220, 220}, ColourDepth::Palette256, 253},
	        {{200, 10, 10}, ColourDepth::Eight, 1},
	        {{250, 250, 250}, ColourDepth::Eight, 7},
	        {{20, 20, 20}, ColourDepth::Eight, 0},
	        {{1, 2, 3}, ColourDepth::None, -1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message()
		             << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue));
		EXPECT_EQ(ColourNumber(c.colour, c.depth), c.want);
	}
	// Wanting direct colour is not enough: with 256 colours and no direct support the answer is
	// Palette256 whether it is wanted or not.
	struct DepthCase {
		int colours;
		bool direct, wanted;
		ColourDepth want;
	} depths[] = {
	        {1 << 24, true, true, ColourDepth::Direct},   {256, false, true, ColourDepth::Palette256},
	        {256, false, false, ColourDepth::Palette256}, {8, false, false, ColourDepth::Eight},
	        {0, false, true, ColourDepth::None},
	};
	for (const DepthCase& c : depths)
		EXPECT_EQ(DepthFor(c.colours, c.direct, c.wanted), c.want) << c.colours;
	EXPECT_EQ(DirectVariant("xterm-256color"), "xterm-direct");
	EXPECT_EQ(DirectVariant("tmux-256color"), "tmux-direct");
	// A name that is already direct has no further variant, which the empty string says.
	EXPECT_EQ(DirectVariant("xterm-direct"), "");
	EXPECT_TRUE(SaysDirectColour("truecolor"));
	EXPECT_TRUE(SaysDirectColour("24bit"));
	EXPECT_FALSE(SaysDirectColour("yes"));
	// A null pointer is what getenv returns for an unset variable, so it has to count as no.
	EXPECT_FALSE(SaysDirectColour(nullptr));
}

// Builds a picture one pixel wide, top to bottom, with the bytes in the order blue, green, red,
// alpha. The alpha comes from the pair; the one inside rgb_color is ignored.
InterfaceHost::Pixels Column(const std::vector<std::pair<rgb_color, uint8>>& pixels)
{
	InterfaceHost::Pixels picture;
	picture.width = 1;
	picture.height = int32(pixels.size());
	for (const auto& [c, alpha] : pixels) {
		picture.bits.push_back(c.blue);
		picture.bits.push_back(c.green);
		picture.bits.push_back(c.red);
		picture.bits.push_back(alpha);
	}
	return picture;
}

TEST(TerminalPartsTest, EachCellIsTwoPixelsStackedAndTransparencyShowsTheTerminal)
{
	const rgb_color red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
	// Four cells: both opaque, the upper alone, the lower alone, neither (alpha below half).
	InterfaceHost::Pixels picture = Column(
	        {{red, 255}, {blue, 255}, {red, 255}, {blue, 0}, {red, 100}, {blue, 255}, {red, 0}, {blue, 127}});
	// Eight pixels in a column make four rows of one cell. Alphas 100 and 127 must count as
	// transparent just as 0 does.
	std::vector<std::vector<IconCell>> cells = IconCells(picture, IconGlyphs::HalfBlocks, true);
	ASSERT_EQ(cells.size(), 4u);
	const Colour r{255, 0, 0}, b{0, 0, 255};
	// The upper half block takes the upper pixel as foreground and the lower as background. With
	// one pixel visible, the half block on its side is used and the background stays unset, so the
	// terminal's own shows through.
	IconCell want[] = {
	        {"\u2580", {r, b}},
	        {"\u2580", {r, std::nullopt}},
	        {"\u2584", {b, std::nullopt}},
	        {" ", {}},
	};
	for (size_t i = 0; i < 4; i++)
		EXPECT_EQ(cells[i][0], want[i]) << i;

	// In ASCII, as bright as the pixels are: black and white at the two ends, and the blink's
	// inversion turns one into the other.
	const rgb_color black = {0, 0, 0, 255}, white = {255, 255, 255, 255};
	// Both pixels of a cell are alike here, so the expected brightness does not depend on how the
	// two are combined.
	cells = IconCells(Column({{black, 255}, {black, 255}, {white, 255}, {white, 255}}), IconGlyphs::Ascii,
	                  false);
	EXPECT_EQ(cells[0][0].glyph, ".");
	EXPECT_EQ(cells[1][0].glyph, "@");
	EXPECT_FALSE(cells[1][0].style.foreground);
}

// The tests count on these positions: Options 0, the separator 1, First 2, Disabled 3, Last 4. The
// separator takes an index too, so moving an entry changes the expected choices.
std::vector<InterfaceHost::MenuEntry> Entries()
{
	auto entry = [](const char* label) {
		InterfaceHost::MenuEntry e;
		e.label = label;
		return e;
	};
	InterfaceHost::MenuEntry options = entry("Options");
	options.hasSubmenu = true;
	options.submenu = {entry("Configure"), entry("Check Now")};
	InterfaceHost::MenuEntry separator;
	separator.separator = true;
	InterfaceHost::MenuEntry disabled = entry("Disabled");
	disabled.enabled = false;
	return {options, separator, entry("First"), disabled, entry("Last")};
}

TEST(TerminalPartsTest, TheMenuIsChosenFromByKeysAndClicks)
{
	InterfaceHost::MenuDescription menu;
	menu.items = Entries();
	using Key = MenuBox::Key;
	struct Case {
		const char* what;
		std::vector<Key> keys;
		MenuBox::Outcome outcome;
		// The path of indices from the top level down: {0, 1} is Options, then Check Now. It stays
		// empty when nothing was chosen.
		InterfaceHost::MenuChoice choice;
	} cases[] = {
	        {"the first entry opens its submenu",
	         {Key::Return, Key::Return},
	         MenuBox::Outcome::Chosen,
	         {0, 0}},
	        {"into the submenu and down",
	         {Key::Right, Key::Down, Key::Return},
	         MenuBox::Outcome::Chosen,
	         {0, 1}},
	        {"past the separator", {Key::Down, Key::Return}, MenuBox::Outcome::Chosen, {2}},
	        {"past the disabled entry", {Key::Down, Key::Down, Key::Return}, MenuBox::Outcome::Chosen, {4}},
	        {"around from the top", {Key::Up, Key::Return}, MenuBox::Outcome::Chosen, {4}},
	        {"out of the submenu again",
	         {Key::Right, Key::Left, Key::Down, Key::Return},
	         MenuBox::Outcome::Chosen,
	         {2}},
	        {"Escape", {Key::Down, Key::Escape}, MenuBox::Outcome::Closed, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// Every case needs a new box, because the highlight and an open submenu carry over from
		// key to key. The highlight starts on entry 0, so one Down skips the separator and lands
		// on 2, and Up wraps round to 4.
		MenuBox box(menu, 3, 5, 30, 80, false);
		MenuBox::Outcome outcome = MenuBox::Outcome::Open;
		for (Key key : c.keys)
			outcome = box.Press(key);
		EXPECT_EQ(outcome, c.outcome);
		EXPECT_EQ(box.Choice(), c.choice);
	}

	MenuBox box(menu, 3, 5, 30, 80, false);
	MenuBox::Box top = box.Boxes()[0];
	EXPECT_EQ(top.row, 3);
	EXPECT_EQ(top.column, 5);
	// Five entries and the frame's two edges. Entry i therefore lies on row top.row + 1 + i, which
	// the clicks below rely on.
	EXPECT_EQ(top.height, 7);
	// A separator and a disabled entry take no click; a click outside closes the menu.
	EXPECT_EQ(box.Click(top.row + 2, top.column + 2), MenuBox::Outcome::Open);
	EXPECT_EQ(box.Click(top.row + 4, top.column + 2), MenuBox::Outcome::Open);
	// Clicking Options chooses nothing yet: the outcome stays Open and a second box appears.
	EXPECT_EQ(box.Click(top.row + 1, top.column + 2), MenuBox::Outcome::Open);
	ASSERT_EQ(box.Boxes().size(), 2u);
	MenuBox::Box sub = box.Boxes()[1];
	EXPECT_EQ(sub.column, top.column + top.width);
	EXPECT_EQ(box.Click(sub.row + 2, sub.column + 2), MenuBox::Outcome::Chosen);
	EXPECT_EQ(box.Choice(), (InterfaceHost::MenuChoice{0, 1}));
	// A new box, since the one above has already ended with a choice. The click goes to the last
	// cell of the 30 by 80 screen.
	MenuBox outside(menu, 3, 5, 30, 80, false);
	EXPECT_EQ(outside.Click(29, 79), MenuBox::Outcome::Closed);
	EXPECT_TRUE(outside.Choice().empty());

	// At the screen's right edge the menu moves in, and its submenu opens on the left.
	MenuBox edge(menu, 27, 75, 30, 80, false);
	// Seven rows from row 27 would end at 34, so the box has to move up to row 23 to end at 30.
	top = edge.Boxes()[0];
	EXPECT_EQ(top.column + top.width, 80);
	EXPECT_EQ(top.row + top.height, 30);
	edge.Press(Key::Right);
	EXPECT_EQ(edge.Boxes()[1].column + edge.Boxes()[1].width, top.column);

	// The canvas is not cleared between the two drawings. The fresh menu goes over the used one at
	// the same place, and what the first drew beside it remains, so the checks keep to the fresh
	// menu's rows.
	GridCanvas canvas(30, 80);
	box.Draw(canvas);
	MenuBox fresh(menu, 3, 5, 30, 80, false);
	fresh.Draw(canvas);
	EXPECT_NE(canvas.Row(4).find("Options"), std::string::npos);
	EXPECT_NE(canvas.Row(4).find(">"), std::string::npos);
	// Row 5 holds entry 1, the separator. Its rule starts in the frame's own column, so it has to
	// be drawn after the frame.
	EXPECT_EQ(canvas.Row(5).substr(5, 3), "===");
	// The index operator adds an empty string for a row without reversed text, so a missing
	// highlight fails the check and does not throw.
	EXPECT_NE(canvas.fReversed[4].find("Options"), std::string::npos);
}

InterfaceHost::ViewInfo View(const char* className, const char* label, BRect frame, int32 depth = 1,
                             const char* text = "", bool focused = false)
{
	InterfaceHost::ViewInfo view;
	view.className = className;
	view.label = label;
	view.frame = frame;
	view.depth = depth;
	view.text = text;
	view.focused = focused;
	return view;
}

// The preferences window's views as it publishes them.
std::vector<InterfaceHost::ViewInfo> PreferencesViews()
{
	// The tree is flattened with parents before children, and the depth tells them apart. Frames
	// are in the window's coordinates, not the parent's. A field's BTextView follows its
	// BTextControl and carries the text and the focus; the polling control itself has no text
	// here.
	return {
	        View("BView", "", BRect(0, 0, 460, 100), 0),
	        View("BTextControl", "Polling Interval (in seconds)", BRect(10, 40, 180, 58), 1),
	        View("BTextView", "", BRect(140, 40, 180, 58), 2, "5", true),
	        View("BTextControl", "Proxy Server", BRect(200, 10, 400, 28), 1, "127.0.0.1"),
	        View("BTextView", "", BRect(265, 10, 400, 28), 2, "127.0.0.1"),
	        View("BTextControl", "Proxy Auth", BRect(200, 40, 450, 58), 1, "*********"),
	        View("BTextView", "", BRect(265, 40, 450, 58), 2, "*********"),
	        View("BTextControl", "Port", BRect(405, 10, 450, 28), 1, "8080"),
	        View("BTextView", "", BRect(425, 10, 450, 28), 2, "8080"),
	        View("BButton", "Configure Sound", BRect(10, 10, 180, 28), 1),
	        View("BButton", "Save Settings", BRect(10, 70, 450, 88), 1),
	};
}

// Eleven views give six controls: four fields and two buttons. A field's click target is the
// middle of its text view, (140 + 180) / 2 = 160 and (40 + 58) / 2 = 49, and not that of the whole
// control, which would fall on the label.
TEST(TerminalPartsTest, AWindowIsLaidOutFromItsViewsLineByLineWithoutOverlaps)
{
	WindowForm form = LayOutForm(7, "Newsperch Prefrences", PreferencesViews(), false);
	ASSERT_EQ(form.controls.size(), 6u);
	// In the order of the tree, as Tab walks them.
	EXPECT_EQ(form.controls[0].label, "Polling Interval (in seconds)");
	EXPECT_EQ(form.controls[5].label, "Save Settings");
	// The focused view is the BTextView inside the first field, yet the index is that of the
	// field's control.
	EXPECT_EQ(form.Focused(), 0);
	EXPECT_EQ(form.lines, 5);
	// A click reaches a field's middle.
	EXPECT_EQ(form.controls[0].target, BPoint(160, 49));
	std::map<int, std::vector<const FormControl*>> lines;
	for (const FormControl& control : form.controls)
		lines[control.line].push_back(&control);
	EXPECT_EQ(lines[0].size(), 3u);
	EXPECT_EQ(lines[2].size(), 2u);
	EXPECT_EQ(lines[4].size(), 1u);
	for (auto& [line, controls] : lines) {
		std::sort(controls.begin(), controls.end(),
		          [](const FormControl* a, const FormControl* b) { return a->column < b->column; });
		// The strict comparison asks for at least one free cell between neighbours, not merely
		// that they do not overlap.
		for (size_t i = 1; i < controls.size(); i++)
			EXPECT_GT(controls[i]->column, controls[i - 1]->column + controls[i - 1]->Width()) << line;
	}
	for (const FormControl& control : form.controls)
		EXPECT_EQ(form.ControlAt(control.line, control.column + 1), &control - form.controls.data());
	EXPECT_EQ(form.ControlAt(1, 1), -1);

	GridCanvas wide(30, 100);
	std::pair<int, int> cursor = DrawForm(wide, form, 10, 5, true, "Tab next");
	int row = 10 + 1 + 2;
	EXPECT_NE(wide.Row(row).find("Proxy Auth *********"), std::string::npos) << wide.Row(row);
	EXPECT_EQ(cursor.first, row);
	EXPECT_NE(wide.Row(10).find("Newsperch Prefrences"), std::string::npos);

	// Too narrow: it says so and shows the focused control.
	GridCanvas narrow(30, 40);
	// The same form is drawn again without a new layout, so whether it fits is decided while
	// drawing.
	DrawForm(narrow, form, 10, 5, true, "");
	std::string text;
	for (int i = 0; i < 30; i++)
		text += narrow.Row(i) + "\n";
	EXPECT_NE(text.find("does not fit"), std::string::npos) << text;
	EXPECT_NE(text.find("Polling Interval"), std::string::npos) << text;
	// Proxy Server lacks the focus, so finding it would mean that more than the focused control
	// was drawn.
	EXPECT_EQ(text.find("Proxy Server"), std::string::npos) << text;
}

TEST(TerminalPartsTest, TheBellRingsOncePerBurstAndTheNewsAreCountedUntilSeen)
{
	NewsTally tally;
	// The times are passed in, so the test steps through six seconds without waiting.
	NewsTally::Clock::time_point t0{};
	auto at = [&](int ms) { return t0 + std::chrono::milliseconds(ms); };
	EXPECT_TRUE(tally.Sound(1, at(0)));
	EXPECT_FALSE(tally.Sound(1, at(100)));
	EXPECT_FALSE(tally.Sound(2, at(1900)));
	// Each sound carries the burst on.
	EXPECT_FALSE(tally.Sound(1, at(3800)));
	// The quiet time runs from the latest sound of whichever item, not from the last ring: 3800
	// comes 1900 ms after item 2's sound and stays silent, while 6000 comes 2200 ms after 3800 and
	// rings.
	EXPECT_TRUE(tally.Sound(1, at(6000)));
	// Silent sounds count as news too: item 1 had them at 0, 100, 3800 and 6000.
	EXPECT_EQ(tally.News(1), 4);
	EXPECT_EQ(tally.News(2), 1);
	tally.Seen(1);
	EXPECT_EQ(tally.News(1), 0);
}

} // namespace
