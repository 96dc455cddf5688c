// An entry of a menu: a label with a message to send when chosen, a submenu, or a separator.
#pragma once

#include <Archivable.h>
#include <Messenger.h>
#include <SupportDefs.h>

#include <string>

class BHandler;
class BLooper;
class BMenu;
class BMessage;

class BMenuItem : public BArchivable {
public:
	// Takes ownership of `message` (which may be null); the label is copied.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// An item that opens `submenu`, labelled with the submenu's name. The item owns the submenu
	// (and `message`) and deletes both.
	explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
	~BMenuItem() override;
	BMenuItem(const BMenuItem&) = delete;
	BMenuItem& operator=(const BMenuItem&) = delete;

	// Valid until the label changes or the item is destroyed.
	const char* Label() const { return fLabel.c_str(); }
	virtual void SetLabel(const char* label);
	// The item's own message, still owned by the item; null when it has none.
	BMessage* Message() const { return fMessage; }
	uint32 Command() const;
	// Replaces (and deletes) the item's message; takes ownership of the new one.
	void SetMessage(BMessage* message);

	BMenu* Submenu() const { return fSubmenu; }
	// The menu the item stands in; null while it is in none.
	BMenu* Menu() const { return fMenu; }

	char Shortcut(uint32* modifiers = nullptr) const;
	void SetShortcut(char shortcut, uint32 modifiers);
	bool IsEnabled() const { return fEnabled; }
	void SetEnabled(bool enabled);
	bool IsMarked() const { return fMarked; }
	// In a menu in radio mode, marking an item unmarks the others.
	void SetMarked(bool marked);

	// The item keeps a messenger, never the pointers: a target that has gone makes Invoke fail.
	// B_BAD_VALUE when the handler is in no looper (or is not in `looper`). A handler given here
	// also makes the item's menu that handler's menu for the host (BMenu::OwnerToken).
	status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
	status_t SetTarget(BMessenger messenger);
	BMessenger Messenger() const { return fTarget; }

	// Sends a copy of `message` (the item's own when null) to the target without waiting, with
	// the fields that choosing an item adds: "when" (int64, system_time()), "source" (pointer,
	// this item) and "index" (int32, the item's index in its menu, -1 outside one).
	// B_BAD_VALUE with no message; the messenger's error with no (or a gone) target.
	virtual status_t Invoke(BMessage* message = nullptr);

private:
	friend class BMenu;

	void Changed();

	std::string fLabel;
	BMessage* fMessage = nullptr;
	BMenu* fSubmenu = nullptr;
	BMenu* fMenu = nullptr;
	BMessenger fTarget;
	// The token of the handler given to SetTarget; -1 for none.
	int32 fTargetToken = -1;
	char fShortcut = 0;
	uint32 fModifiers = 0;
	bool fEnabled = true;
	bool fMarked = false;
};

// A line between groups of items; never chosen, never invoked.
class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();
	~BSeparatorItem() override;

	status_t Invoke(BMessage* message = nullptr) override;
};
