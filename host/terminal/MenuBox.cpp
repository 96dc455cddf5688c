/*
 * Keeps the open menu as a stack of levels, the top menu first and the deepest submenu last. Keys
 * act on the last level, while a click can land on an upper one and closes those below it. Each
 * level holds its box and highlighted entry; the highlights of the upper levels are the path to
 * the open submenu, from which both the placing of boxes and the final choice are worked out.
 */
#include "MenuBox.h"

#include <MenuPainter.h>

#include <algorithm>

namespace DeskbarHost {

using InterfaceHost::MenuEntry;

namespace {

// Within a box: a blank, the mark, a blank, the label, a blank, the submenu's arrow, a blank.
constexpr int kPadding = 6;

} // namespace

MenuBox::MenuBox(const InterfaceHost::MenuDescription& menu, int row, int column, int rows, int columns,
                 bool unicode)
    : fMenu(menu), fRows(rows), fColumns(columns), fUnicode(unicode), fRow(row), fColumn(column)
{
	Level top;
	// Points into the box's own copy of the menu, as submenus do too, so fMenu must not change
	// while levels are open.
	top.entries = &fMenu.items;
	top.box = Place(fMenu.items, row, column, -1);
	fLevels.push_back(top);
	Step(1);
}

MenuBox::Box MenuBox::Place(const std::vector<MenuEntry>& entries, int row, int column,
                            int parentColumn) const
{
	int widest = 0;
	for (const MenuEntry& entry : entries)
		widest = std::max(widest, CellWidth(entry.label, fUnicode));
	Box box;
	// Padding plus two borders: a widest label of 10 cells gives 18. The floor of 8 keeps the
	// label's space from going negative on a very narrow screen.
	box.width = std::min(widest + kPadding + 2, std::max(fColumns, 8));
	box.height = int(entries.size()) + 2;
	// A submenu that would leave the screen on the right opens on its parent's left.
	if (column + box.width > fColumns)
		column = parentColumn >= 0 ? parentColumn - box.width : fColumns - box.width;
	box.column = std::max(0, column);
	// The outer max wins, so a box taller than the screen starts at row 0 and runs off the bottom.
	box.row = std::max(0, std::min(row, fRows - box.height));
	return box;
}

void MenuBox::Fit(int rows, int columns)
{
	fRows = rows;
	fColumns = columns;
	// Starts from the cell first asked for, not the moved one, so the box returns there when the
	// screen grows again.
	fLevels[0].box = Place(fMenu.items, fRow, fColumn, -1);
	for (size_t i = 1; i < fLevels.size(); i++) {
		const Level& parent = fLevels[i - 1];
		// Parents come first, since each submenu is placed from its parent's new box.
		fLevels[i].box = Place(*fLevels[i].entries, parent.box.row + parent.highlighted,
		                       parent.box.column + parent.box.width, parent.box.column);
	}
}

std::vector<MenuBox::Box> MenuBox::Boxes() const
{
	std::vector<Box> boxes;
	for (const Level& level : fLevels)
		boxes.push_back(level.box);
	return boxes;
}

std::vector<int32> MenuBox::Highlighted() const
{
	std::vector<int32> highlighted;
	for (const Level& level : fLevels)
		highlighted.push_back(level.highlighted);
	return highlighted;
}

MenuBox::Outcome MenuBox::Press(Key key)
{
	Level& deepest = fLevels.back();
	switch (key) {
	case Key::Up:
		Step(-1);
		break;
	case Key::Down:
		Step(1);
		break;
	case Key::Right:
		OpenSubmenu(fLevels.size() - 1);
		break;
	case Key::Left:
		if (fLevels.size() > 1)
			fLevels.pop_back();
		break;
	case Key::Return:
		// Nothing is highlighted when no entry of the level can be chosen.
		if (deepest.highlighted < 0)
			break;
		if ((*deepest.entries)[size_t(deepest.highlighted)].hasSubmenu) {
			OpenSubmenu(fLevels.size() - 1);
			break;
		}
		return Choose(fLevels.size() - 1, deepest.highlighted);
	case Key::Escape:
		fChoice.clear();
		return Outcome::Closed;
	}
	return Outcome::Open;
}

MenuBox::Outcome MenuBox::Click(int row, int column)
{
	// The deepest level lies on top.
	for (size_t i = fLevels.size(); i-- > 0;) {
		const Box& box = fLevels[i].box;
		if (row < box.row || row >= box.row + box.height || column < box.column ||
		    column >= box.column + box.width)
			continue;
		// Less one for the top border, which gives -1; a press there, on the bottom border or on
		// an entry that can't be chosen leaves the menu as it is.
		int32 entry = row - box.row - 1;
		if (entry < 0 || entry >= int32(fLevels[i].entries->size()) ||
		    !BPrivate::IsMenuEntryChoosable((*fLevels[i].entries)[size_t(entry)]))
			return Outcome::Open;
		// Closes the deeper levels first, so that a submenu opens directly on the level that was
		// clicked.
		fLevels.resize(i + 1);
		fLevels[i].highlighted = entry;
		if ((*fLevels[i].entries)[size_t(entry)].hasSubmenu) {
			OpenSubmenu(i);
			return Outcome::Open;
		}
		return Choose(i, entry);
	}
	fChoice.clear();
	return Outcome::Closed;
}

void MenuBox::OpenSubmenu(size_t index)
{
	Level& level = fLevels[index];
	if (level.highlighted < 0)
		return;
	const MenuEntry& entry = (*level.entries)[size_t(level.highlighted)];
	if (!entry.hasSubmenu || !entry.enabled || entry.submenu.empty())
		return;
	fLevels.resize(index + 1);
	Level sub;
	sub.entries = &entry.submenu;
	// The box's row plus the highlight is one above the entry, so past the submenu's border its
	// first entry lines up with it. This must be read before push_back, which may move the levels
	// and leave `level` dangling.
	sub.box = Place(entry.submenu, level.box.row + level.highlighted, level.box.column + level.box.width,
	                level.box.column);
	fLevels.push_back(sub);
	Step(1);
}

void MenuBox::Step(int direction)
{
	Level& level = fLevels.back();
	int32 count = int32(level.entries->size());
	int32 at = level.highlighted;
	for (int32 tried = 0; tried < count; tried++) {
		// Without a highlight it starts at the end it moves away from; otherwise it wraps: up from
		// 0 of 5 entries is (0 - 1 + 5) % 5 = 4. The bound on `tried` ends the search when nothing
		// can be chosen.
		at = at < 0 ? (direction > 0 ? 0 : count - 1) : (at + direction + count) % count;
		if (BPrivate::IsMenuEntryChoosable((*level.entries)[size_t(at)])) {
			level.highlighted = at;
			return;
		}
	}
}

MenuBox::Outcome MenuBox::Choose(size_t level, int32 entry)
{
	fChoice.clear();
	// Entry 1 in the submenu of top entry 3 gives the path 3, 1.
	for (size_t i = 0; i < level; i++)
		fChoice.push_back(fLevels[i].highlighted);
	fChoice.push_back(entry);
	return Outcome::Chosen;
}

void MenuBox::Draw(Canvas& canvas) const
{
	CellStyle plain;
	for (const Level& level : fLevels) {
		const Box& box = level.box;
		int inside = box.width - 2;
		canvas.Frame(box.row, box.column, box.height, box.width, plain);
		for (size_t i = 0; i < level.entries->size(); i++) {
			const MenuEntry& entry = (*level.entries)[i];
			int row = box.row + 1 + int(i);
			if (entry.separator) {
				canvas.Rule(row, box.column, box.width, plain);
				continue;
			}
			std::string mark = entry.marked ? (fUnicode ? "\u2713" : "*") : " ";
			std::string arrow = entry.hasSubmenu ? (fUnicode ? "\u25b8" : ">") : " ";
			std::string label = FitText(entry.label, inside - kPadding, fUnicode);
			std::string line = " " + mark + " " + label;
			// Pads by cells, as the mark and label can have more bytes than cells, and leaves two
			// for the arrow and the last blank.
			line += std::string(size_t(std::max(0, inside - 2 - CellWidth(line, fUnicode))), ' ');
			line += arrow + " ";
			CellStyle style;
			style.reverse = int32(i) == level.highlighted;
			style.dim = !entry.enabled;
			canvas.Text(row, box.column + 1, line, style);
		}
	}
}

} // namespace DeskbarHost
