// How the kit draws a pop-up menu for a host that shows it on a display of its own: one level
// of a menu (a column of entries) laid out at a font size and painted in the platform's plain
// grey-and-white look, with separators, marks, submenu arrows and one highlighted entry. The
// host tracks the pointer and keys itself and opens each submenu as a level of its own.
#pragma once

#include <MenuEntry.h>
#include <Pixels.h>
#include <Rect.h>

#include <vector>

namespace BPrivate {

struct MenuLayout {
	int32 width = 0;
	int32 height = 0;
	float fontSize = 12;
	// Each entry's rectangle (separators too), in the level's coordinates, top to bottom.
	std::vector<BRect> entries;
};

MenuLayout LayOutMenu(const std::vector<MenuEntry>& entries, float fontSize);
// The entry whose rectangle holds `where` (the level's coordinates), or -1.
int32 MenuEntryAt(const MenuLayout& layout, BPoint where);
// Whether the entry can be highlighted and chosen (or opened): not a separator, enabled.
bool IsMenuEntryChoosable(const MenuEntry& entry);
// The level's pixels (B_RGBA32, opaque) with `highlighted` (-1: none) drawn as the pointer's.
Pixels PaintMenu(const std::vector<MenuEntry>& entries, const MenuLayout& layout, int32 highlighted);
// Paints entry `index` of a level that PaintMenu painted into `pixels` again, as it looks with
// `highlighted`; nothing outside the entry's rectangle changes. A highlight that moves changes
// only the entries it leaves and reaches.
void PaintMenuEntry(Pixels& pixels, const std::vector<MenuEntry>& entries, const MenuLayout& layout,
                    int32 index, int32 highlighted);

} // namespace BPrivate
