/*
 * Keeps a tree in which menus own items and items own submenus, with back links (fMenu,
 * fSuperitem) that must agree with that ownership. The owner token and the revision count live on
 * the tree's top menu, so a change in a nested menu climbs there to be recorded. The change then
 * also moves a count shared by all menus.
 */
#include <Menu.h>

#include <InterfacePrivate.h>
#include <MenuItem.h>
#include <Message.h>

#include <algorithm>
#include <cstring>

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fLayout(layout)
{
}

BMenu::~BMenu()
{
	// The item that held this menu must forget it, or its destructor would delete the menu a
	// second time.
	if (fSuperitem != nullptr)
		fSuperitem->fSubmenu = nullptr;
	for (BMenuItem* item : fItems) {
		// With fMenu still set, the item's destructor would call RemoveItem and erase from fItems
		// while this loop walks it.
		item->fMenu = nullptr;
		delete item;
	}
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	if (item == nullptr || item->fMenu != nullptr || index < 0)
		return false;
	index = std::min(index, CountItems());
	fItems.insert(fItems.begin() + index, item);
	item->fMenu = this;
	// SetMarked finds the siblings through fMenu, which must be set by now. A marked newcomer
	// takes the mark over, whereas SetRadioMode keeps the earliest.
	if (fRadioMode && item->IsMarked())
		item->SetMarked(true);
	// An item targeted before it was added hands its token over here. The submenu's fOwner is read
	// directly below, since OwnerToken would already climb to the new top.
	if (item->fTargetToken >= 0)
		AdoptOwner(item->fTargetToken);
	// A submenu kept its owner while it was a top menu of its own.
	if (item->fSubmenu != nullptr && item->fSubmenu->fOwner.load() >= 0)
		AdoptOwner(item->fSubmenu->fOwner.load());
	Changed();
	return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
	if (submenu == nullptr || submenu->fSuperitem != nullptr || index < 0)
		return false;
	BMenuItem* item = new BMenuItem(submenu);
	if (!AddItem(item, index)) {
		// The item's destructor would take the submenu with it; the caller still owns that.
		item->fSubmenu = nullptr;
		submenu->fSuperitem = nullptr;
		delete item;
		return false;
	}
	return true;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	BMenuItem* item = fItems[size_t(index)];
	fItems.erase(fItems.begin() + index);
	item->fMenu = nullptr;
	Changed();
	return item;
}

bool BMenu::RemoveItem(BMenuItem* item)
{
	int32 index = IndexOf(item);
	return index >= 0 && RemoveItem(index) != nullptr;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[size_t(index)];
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found == fItems.end() ? -1 : int32(found - fItems.begin());
}

BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (BMenuItem* item : fItems) {
		// A separator has no label, not an empty one: an item labelled "" is still found.
		if (std::strcmp(item->Label(), label) == 0 && dynamic_cast<BSeparatorItem*>(item) == nullptr)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		if (item->Message() != nullptr && item->Message()->what == command)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(command))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

BMenu* BMenu::Supermenu() const
{
	return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

void BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
	// Turning the mode off leaves the marks alone. Turning it on with marks at 1 and 3 leaves only
	// 1.
	if (!on)
		return;
	// Keep only the first mark.
	bool seen = false;
	for (BMenuItem* item : fItems) {
		if (item->IsMarked()) {
			if (seen)
				item->fMarked = false;
			seen = true;
		}
	}
}

void BMenu::SetLabelFromMarked(bool on)
{
	fLabelFromMarked = on;
}

void BMenu::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	Changed();
}

int32 BMenu::OwnerToken() const
{
	return const_cast<BMenu*>(this)->Top()->fOwner.load();
}

uint64 BMenu::Revision() const
{
	return const_cast<BMenu*>(this)->Top()->fRevision.load();
}

BMenu* BMenu::Top()
{
	BMenu* menu = this;
	// The climb ends at a menu whose superitem is missing or stands in no menu, so a submenu whose
	// item was removed counts as a top menu again.
	while (menu->Supermenu() != nullptr)
		menu = menu->Supermenu();
	return menu;
}

void BMenu::Changed()
{
	Top()->fRevision++;
	BPrivate::MenusChanged();
}

void BMenu::AdoptOwner(int32 token)
{
	int32 none = -1;
	// The swap succeeds only while the top holds -1: with 7 stored, adopting 9 changes nothing.
	if (Top()->fOwner.compare_exchange_strong(none, token))
		BPrivate::MenusChanged();
}
