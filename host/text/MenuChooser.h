// The host's menu tracker: a pop-up menu that opens is printed as one line, and the choice comes
// from a command, queued before the menu opened or typed while it is open.
#pragma once

#include <InterfaceHost.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "HostModel.h"

namespace DeskbarHost {

// The menu's entries as fields of one line: each entry's label quoted, a submenu's entries in
// braces after its label, a separator as "-".
std::string DescribeMenu(const InterfaceHost::MenuDescription& menu);

// The path that `pick` names in `menu` (ResolvePick); false with the reason in *error, as the
// lines say it, when nothing fits.
bool ResolveChoice(const MenuPick& pick, const InterfaceHost::MenuDescription& menu,
                   InterfaceHost::MenuChoice* choice, std::string* error);

class MenuChooser {
public:
	MenuChooser() = default;
	MenuChooser(const MenuChooser&) = delete;
	MenuChooser& operator=(const MenuChooser&) = delete;

	// Queues a choice for the open menu or the next one. Any thread.
	void Queue(const MenuPick& pick);
	// Waits for the next queued choice (at once when one is queued); none once Shutdown ran.
	// Called on the thread that opened the menu.
	MenuPick Next();
	// Answers every wait with none from now on.
	void Shutdown();

private:
	std::mutex fLock;
	std::condition_variable fQueued;
	// Guarded by fLock.
	std::deque<MenuPick> fChoices;
	bool fShutdown = false;
};

} // namespace DeskbarHost
