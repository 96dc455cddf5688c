// A menu that opens at a point and returns what the person chose. The host's menu tracker
// (InterfaceHost::MenuTrackers) plays the person: it is shown the menu and picks an item,
// a submenu item, or nothing.
#pragma once

#include <Menu.h>

class BPopUpMenu : public BMenu {
public:
	// In radio mode choosing an item marks it; `labelFromMarked` is kept for the host.
	explicit BPopUpMenu(const char* title, bool radioMode = true, bool labelFromMarked = true,
	                    menu_layout layout = B_ITEMS_IN_COLUMN);
	~BPopUpMenu() override;

	// Opens the menu at `screenPoint` and returns once it has closed: the chosen item (still
	// owned by its menu), or null when nothing was chosen, when the menu is empty, or when no
	// tracker is installed (then at once). With `deliversMessage` the chosen item is invoked:
	// its message is queued for its target, so that a window calling Go handles it only after
	// the current message. `clickToOpen` (screen coordinates) is shown to the tracker;
	// `openAnyway` is accepted and changes nothing here.
	//
	// With `async` the call returns null at once and the tracker runs on a thread of its own,
	// working from a copy of the menu: the chosen item's message then goes out as it stood
	// when Go was called, whatever happens to the menu meanwhile.
	BMenuItem* Go(BPoint screenPoint, bool deliversMessage = false, bool openAnyway = false,
	              bool async = false);
	BMenuItem* Go(BPoint screenPoint, bool deliversMessage, bool openAnyway, BRect clickToOpen,
	              bool async = false);

private:
	BMenuItem* Track(BPoint where, bool deliver, const BRect* clickToOpen, bool async);
};
