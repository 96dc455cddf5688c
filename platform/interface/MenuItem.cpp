/*
 * Holds what one menu entry shows and sends, and tells its menu of changes so that the tree's
 * revision moves. Choosing an entry ends in Invoke, which sends a stamped copy of a message to the
 * stored messenger. A target handler's token is passed to the menu as well, at once or when the
 * item is added.
 */
#include <MenuItem.h>

#include <Handler.h>
#include <Looper.h>
#include <Menu.h>
#include <Message.h>
#include <OS.h>

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : fLabel(label != nullptr ? label : ""), fMessage(message), fShortcut(shortcut), fModifiers(modifiers)
{
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message) : fMessage(message), fSubmenu(submenu)
{
	if (submenu != nullptr) {
		if (submenu->Name() != nullptr)
			fLabel = submenu->Name();
		submenu->fSuperitem = this;
	}
}

BMenuItem::~BMenuItem()
{
	// A menu being destroyed clears fMenu beforehand, so only an item deleted on its own takes
	// itself out here.
	if (fMenu != nullptr)
		fMenu->RemoveItem(this);
	delete fSubmenu;
	delete fMessage;
}

void BMenuItem::SetLabel(const char* label)
{
	fLabel = label != nullptr ? label : "";
	Changed();
}

void BMenuItem::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	Changed();
}

void BMenuItem::Changed()
{
	if (fMenu != nullptr)
		fMenu->Changed();
}

uint32 BMenuItem::Command() const
{
	return fMessage != nullptr ? fMessage->what : 0;
}

void BMenuItem::SetMessage(BMessage* message)
{
	// Without this test, setting the same message again would delete it and keep a dangling
	// pointer.
	if (message == fMessage)
		return;
	delete fMessage;
	fMessage = message;
	Changed();
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = fModifiers;
	return fShortcut;
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	fShortcut = shortcut;
	fModifiers = modifiers;
	Changed();
}

void BMenuItem::SetMarked(bool marked)
{
	fMarked = marked;
	Changed();
	if (!marked || fMenu == nullptr || !fMenu->IsRadioMode())
		return;
	for (int32 i = 0; i < fMenu->CountItems(); i++) {
		BMenuItem* other = fMenu->ItemAt(i);
		// Siblings are cleared directly, because SetMarked would count a change for each one.
		if (other != this)
			other->fMarked = false;
	}
}

status_t BMenuItem::SetTarget(const BHandler* handler, const BLooper* looper)
{
	status_t status = B_OK;
	BMessenger messenger(handler, looper, &status);
	// On failure the earlier target and token stay in force.
	if (status != B_OK)
		return status;
	fTarget = messenger;
	fTargetToken = handler != nullptr ? handler->Token() : -1;
	if (fMenu != nullptr && fTargetToken >= 0)
		fMenu->AdoptOwner(fTargetToken);
	return B_OK;
}

status_t BMenuItem::SetTarget(BMessenger messenger)
{
	fTarget = messenger;
	return B_OK;
}

status_t BMenuItem::Invoke(BMessage* message)
{
	const BMessage* source = message != nullptr ? message : fMessage;
	if (source == nullptr)
		return B_BAD_VALUE;
	// The fields go on a copy; added to the item's own message, they would pile up with each
	// choice.
	BMessage copy(*source);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("index", fMenu != nullptr ? fMenu->IndexOf(this) : -1);
	return fTarget.SendMessage(&copy);
}

BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr)
{
	SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

status_t BSeparatorItem::Invoke(BMessage*)
{
	return B_BAD_VALUE;
}
