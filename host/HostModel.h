// What the host's core tells its front ends about, and what they name when they ask something of
// it: the tray's items, the views' icons and menus, the windows with their controls, and choices
// from a menu. Plain values, copied freely between threads.
#pragma once

#include <InterfaceHost.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

namespace DeskbarHost {

struct TrayItem {
	int32 id = -1;
	// The view's name, by which programs remove it.
	std::string name;
	std::string path;
	// The program's name for people (ProgramName).
	std::string program;
	// In the tray window's coordinates.
	BRect frame;
};

// The name of the program in the file at `path`, for people: the last part of the signature that
// its resources carry ("application/x-vnd.Tarnwick.Newsperch" gives "Newsperch"), else the file's
// name.
std::string ProgramName(const std::string& path);

// An item or a window: by id when `byId`, else by name (an item's) or title (a window's).
struct Target {
	bool byId = false;
	int32 id = -1;
	std::string name;

	bool operator==(const Target& other) const = default;
};

// An entry of a menu as a person names it: by label, by index into the top level, or none.
struct MenuPick {
	enum class Kind { Label, Index, None };
	Kind kind = Kind::None;
	std::string label;
	int32 index = -1;

	bool operator==(const MenuPick& other) const = default;
};

enum class PickResult { Chosen, NoSuchIndex, NoSuchLabel };

// The path that `pick` names in `menu`. A label is the first entry with exactly that label,
// depth-first (each entry, then its submenu, before the next entry), separators never; an index
// is that entry of the top level; none is the empty path. Anything but Chosen leaves the path
// empty.
PickResult ResolvePick(const MenuPick& pick, const InterfaceHost::MenuDescription& menu,
                       InterfaceHost::MenuChoice* choice);

// How a view shows its icon, told apart by the opaque pixels of the item's mini icon: as drawn,
// inverted over itself (the blink), or neither (before the view first drew, or without an icon).
enum class IconState { Unknown, Normal, Inverted };

// A control of a window as a person sees it.
struct WindowControl {
	enum class Kind { Text, Button };
	Kind kind = Kind::Text;
	std::string label;
	// A text control's text as shown (masked where the view masks it).
	std::string text;

	bool operator==(const WindowControl& other) const = default;
};

// A window of the host's process other than the tray.
struct WindowReport {
	InterfaceHost::window_id id = -1;
	std::string title;
	// In the order of the window's tree.
	std::vector<WindowControl> controls;

	bool operator==(const WindowReport& other) const = default;
};

} // namespace DeskbarHost
