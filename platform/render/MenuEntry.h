// One entry of a pop-up menu as a host sees it and the renderer draws it: its label and marks,
// and a submenu's entries.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

struct MenuEntry {
	std::string label;
	bool separator = false;
	bool enabled = true;
	bool marked = false;
	char shortcut = 0;
	uint32 modifiers = 0;
	bool hasSubmenu = false;
	// The submenu's entries, when hasSubmenu.
	std::vector<MenuEntry> submenu;

	bool operator==(const MenuEntry& other) const = default;
};

} // namespace BPrivate
