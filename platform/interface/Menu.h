// A list of menu items, shown by the host's menu tracker when a pop-up menu opens.
//
// A menu owns its items and, through them, its submenus: deleting the menu deletes them all.
// An item removed with RemoveItem belongs to the caller from then on.
#pragma once

#include <View.h>

#include <atomic>
#include <vector>

class BMenuItem;

enum menu_layout {
	B_ITEMS_IN_ROW = 0,
	B_ITEMS_IN_COLUMN,
	B_ITEMS_IN_MATRIX,
};

class BMenu : public BView {
public:
	explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	~BMenu() override;

	// Each takes ownership of what it is given and returns false (deleting nothing) for a null
	// item or one that stands in another menu. An index beyond the end appends.
	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	// Wraps the submenu in a new item labelled with its name.
	bool AddItem(BMenu* submenu);
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();

	// The item leaves the menu and the caller owns it; null for an index out of range.
	BMenuItem* RemoveItem(int32 index);
	// True when the item stood here; the caller owns it afterwards.
	bool RemoveItem(BMenuItem* item);

	// Null for an index out of range. The item stays owned by the menu.
	BMenuItem* ItemAt(int32 index) const;
	int32 CountItems() const { return int32(fItems.size()); }
	// -1 when the item is not here (submenus are not searched).
	int32 IndexOf(const BMenuItem* item) const;
	// The first item with exactly this label, depth-first: each item, then its submenu, before
	// the next item. Null when none has it.
	BMenuItem* FindItem(const char* label) const;
	// The first item (searching submenus likewise) whose message has this code.
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindMarked() const;

	// The item that holds this menu and the menu that item stands in; null for a top menu.
	BMenuItem* Superitem() const { return fSuperitem; }
	BMenu* Supermenu() const;

	menu_layout Layout() const { return fLayout; }
	void SetFontSize(float size) { fFontSize = size; }
	float FontSize() const { return fFontSize; }
	// In radio mode at most one item is marked, and choosing an item marks it.
	virtual void SetRadioMode(bool on);
	bool IsRadioMode() const { return fRadioMode; }
	// Kept for the host: a menu whose label follows its marked item.
	virtual void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const { return fLabelFromMarked; }
	bool IsEnabled() const { return fEnabled; }
	void SetEnabled(bool enabled);

	// For the host, which reads a view's menu without opening it: the token of the handler that
	// the tree's items target (the first one targeted, -1 for none), and a count that every
	// change of the tree (items added, removed, relabelled, enabled, marked) moves on. Both are
	// kept on the top menu and may be read on any thread.
	int32 OwnerToken() const;
	uint64 Revision() const;

private:
	friend class BMenuItem;

	BMenu* Top();
	// Called on every change of this menu's own items.
	void Changed();
	void AdoptOwner(int32 token);

	std::vector<BMenuItem*> fItems;
	BMenuItem* fSuperitem = nullptr;
	menu_layout fLayout;
	float fFontSize = 12;
	bool fRadioMode = false;
	bool fLabelFromMarked = false;
	bool fEnabled = true;
	std::atomic<int32> fOwner{-1};
	std::atomic<uint64> fRevision{0};
};
