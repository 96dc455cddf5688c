// A pop-up menu drawn in the terminal: one box per open level, the top level's corner at the
// cell where it was opened (moved to stay on the screen), a submenu beside its entry. Up and
// Down move among the entries that can be chosen, Right or Return opens a submenu, Left closes
// it, Return chooses, Escape closes choosing nothing. A mouse press on an entry chooses it (or
// opens its submenu), one outside every box closes the menu choosing nothing; separators and
// disabled entries are never chosen. Used on one thread.
#pragma once

#include <InterfaceHost.h>

#include <vector>

#include "Canvas.h"

namespace DeskbarHost {

class MenuBox {
public:
	enum class Key { Up, Down, Left, Right, Return, Escape };
	enum class Outcome { Open, Chosen, Closed };

	struct Box {
		int row = 0;
		int column = 0;
		int height = 0;
		int width = 0;

		bool operator==(const Box& other) const = default;
	};

	// Opens the top level at (`row`, `column`) on a screen of `rows` by `columns` cells, its first
	// entry that can be chosen highlighted.
	MenuBox(const InterfaceHost::MenuDescription& menu, int row, int column, int rows, int columns,
	        bool unicode);

	Outcome Press(Key key);
	Outcome Click(int row, int column);
	// The screen's new size: the levels move to stay on it.
	void Fit(int rows, int columns);

	// The path of the chosen entry once the outcome is Chosen (MenuChoice's form), else empty.
	const InterfaceHost::MenuChoice& Choice() const { return fChoice; }
	// The open levels, the top one first.
	std::vector<Box> Boxes() const;
	// The highlighted entry of each open level (-1 for none).
	std::vector<int32> Highlighted() const;
	const InterfaceHost::MenuDescription& Menu() const { return fMenu; }

	void Draw(Canvas& canvas) const;

private:
	struct Level {
		const std::vector<InterfaceHost::MenuEntry>* entries = nullptr;
		Box box;
		int32 highlighted = -1;
	};

	Box Place(const std::vector<InterfaceHost::MenuEntry>& entries, int row, int column,
	          int parentColumn) const;
	void OpenSubmenu(size_t level);
	void Step(int direction);
	Outcome Choose(size_t level, int32 entry);

	InterfaceHost::MenuDescription fMenu;
	int fRows;
	int fColumns;
	const bool fUnicode;
	int fRow;
	int fColumn;
	std::vector<Level> fLevels;
	InterfaceHost::MenuChoice fChoice;
};

} // namespace DeskbarHost
