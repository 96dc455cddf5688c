/*
 * Opens a menu by copying it into plain data, handing that to the tracker and turning the returned
 * path of indices back into an item or a message. A waiting call follows the path through the live
 * items, while an async call matches it against messages copied beforehand. Each pop-up menu is
 * registered when constructed and unregistered when destroyed.
 */
#include <PopUpMenu.h>

#include <InterfaceHost.h>
#include <InterfacePrivate.h>
#include <MenuItem.h>
#include <Message.h>
#include <OS.h>

#include <memory>
#include <thread>

namespace {

using InterfaceHost::MenuChoice;
using InterfaceHost::MenuDescription;
using InterfaceHost::MenuEntry;

// The item the path leads to; null for an empty path, one that leaves the menus, or a separator.
BMenuItem* Follow(const BMenu* menu, const MenuChoice& choice)
{
	BMenuItem* item = nullptr;
	for (int32 index : choice) {
		if (menu == nullptr)
			return nullptr;
		item = menu->ItemAt(index);
		if (item == nullptr)
			return nullptr;
		// For the path {2, 0}, item 2 is found first and then item 0 of its submenu. A null
		// submenu matters only if another index follows.
		menu = item->Submenu();
	}
	if (item != nullptr && dynamic_cast<BSeparatorItem*>(item) != nullptr)
		return nullptr;
	return item;
}

// What invoking an item would send, taken while the item still exists.
struct Invocation {
	BMessenger target;
	std::unique_ptr<BMessage> message;
};

void Collect(const BMenu* menu, MenuChoice& path, std::vector<std::pair<MenuChoice, Invocation>>& out)
{
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		// One path buffer serves the whole recursion: an index is pushed before an item and popped
		// after it, and each stored entry gets a copy. Item 1's submenu of two plain items with
		// messages gives {1, 0} and {1, 1}.
		path.push_back(i);
		if (item->Message() != nullptr && dynamic_cast<BSeparatorItem*>(item) == nullptr) {
			Invocation invocation;
			invocation.target = item->Messenger();
			invocation.message = std::make_unique<BMessage>(*item->Message());
			invocation.message->AddPointer("source", item);
			invocation.message->AddInt32("index", i);
			out.emplace_back(path, std::move(invocation));
		}
		if (item->Submenu() != nullptr)
			Collect(item->Submenu(), path, out);
		path.pop_back();
	}
}

} // namespace

BPopUpMenu::BPopUpMenu(const char* title, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(title, layout)
{
	SetRadioMode(radioMode);
	SetLabelFromMarked(labelFromMarked);
	BPrivate::RegisterPopUp(this);
}

BPopUpMenu::~BPopUpMenu()
{
	// Happens before the BMenu destructor deletes the items, so the registry no longer lists the
	// menu by then.
	BPrivate::UnregisterPopUp(this);
}

BMenuItem* BPopUpMenu::Go(BPoint screenPoint, bool deliversMessage, bool, bool async)
{
	return Track(screenPoint, deliversMessage, nullptr, async);
}

BMenuItem* BPopUpMenu::Go(BPoint screenPoint, bool deliversMessage, bool, BRect clickToOpen, bool async)
{
	return Track(screenPoint, deliversMessage, &clickToOpen, async);
}

BMenuItem* BPopUpMenu::Track(BPoint where, bool deliver, const BRect* clickToOpen, bool async)
{
	MenuDescription description;
	description.title = Name() != nullptr ? Name() : "";
	description.items = BPrivate::DescribeMenu(this);
	description.fontSize = FontSize();
	description.where = where;
	// Read on the calling thread, since the origin belongs to the mouse-down that this thread is
	// handling.
	description.origin = BPrivate::CurrentMouseOrigin();
	if (clickToOpen != nullptr) {
		description.hasClickToOpen = true;
		description.clickToOpen = *clickToOpen;
	}

	if (async) {
		auto invocations = std::make_shared<std::vector<std::pair<MenuChoice, Invocation>>>();
		if (deliver) {
			MenuChoice path;
			Collect(this, path, *invocations);
		}
		std::thread([description = std::move(description), invocations] {
			MenuChoice choice;
			if (!BPrivate::TrackMenu(description, &choice))
				return;
			// Collected paths are unique, so at most one message goes out; an empty choice matches
			// none, as each path holds at least one index.
			for (auto& [path, invocation] : *invocations) {
				if (path == choice) {
					invocation.message->AddInt64("when", system_time());
					invocation.target.SendMessage(invocation.message.get());
				}
			}
		}).detach();
		return nullptr;
	}

	MenuChoice choice;
	if (CountItems() == 0 || !BPrivate::TrackMenu(description, &choice))
		return nullptr;
	BMenuItem* chosen = Follow(this, choice);
	if (chosen == nullptr || !chosen->IsEnabled())
		return nullptr;
	// The mark is set in the chosen item's own menu, perhaps a submenu, and before the message is
	// sent.
	if (chosen->Menu() != nullptr && chosen->Menu()->IsRadioMode())
		chosen->SetMarked(true);
	if (deliver)
		chosen->Invoke();
	return chosen;
}

namespace BPrivate {

std::vector<InterfaceHost::MenuEntry> DescribeMenu(const BMenu* menu)
{
	std::vector<InterfaceHost::MenuEntry> entries;
	// Separators get entries too, so entry 3 is ItemAt(3) and a tracker's path fits Follow and
	// Collect.
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		InterfaceHost::MenuEntry entry;
		entry.label = item->Label();
		entry.separator = dynamic_cast<BSeparatorItem*>(item) != nullptr;
		entry.enabled = item->IsEnabled();
		entry.marked = item->IsMarked();
		entry.shortcut = item->Shortcut(&entry.modifiers);
		if (item->Submenu() != nullptr) {
			entry.hasSubmenu = true;
			entry.submenu = DescribeMenu(item->Submenu());
		}
		entries.push_back(std::move(entry));
	}
	return entries;
}

} // namespace BPrivate
