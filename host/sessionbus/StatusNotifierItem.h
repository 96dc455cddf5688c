// One tray item in the desktop's panel: an org.kde.StatusNotifierItem at /StatusNotifierItem on
// a connection of its own, under the name org.kde.StatusNotifierItem-<pid>-<n>, with its menu
// (DbusMenu.h) at /MenuBar on the same connection. It registers with the
// org.kde.StatusNotifierWatcher whenever it is told that one is there, by its object path on
// this connection, and its connection goes with it (the watcher then forgets it).
//
// The icon is the picture the view drew (IconPicture.h), at each size that panels draw it
// (AtPanelSizes), as both IconPixmap and AttentionIconPixmap: whichever a panel shows, it shows
// the view as it is. The same pictures are icons of a theme in a private folder of the item's
// (IconThemePath, IconName and AttentionIconName, a name for each picture): a panel that scales
// the largest pixmap to its size (xfce4-panel) looks a name up at the size it draws instead. The
// picture inverted by the blink is written with it, before a panel asks for it. Status is Active or
// NeedsAttention, never Passive, which some panels hide.
//
// Panels re-read on each signal what it announces (some of them every property), so each change
// goes out as one signal, for the property that the panels draw at the time: NewIcon while the
// item is Active, NewAttentionIcon while it needs attention (the blink is one of those a second),
// and at the end of the attention NewIcon once more if the icon changed meanwhile.
//
// Lives on the bus's thread (BusLoop.h), like everything it calls.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BusLoop.h"
#include "DbusMenu.h"
#include "IconPicture.h"
#include "SdBus.h"

namespace DeskbarHost {

class StatusNotifierItem {
public:
	struct Hooks {
		// The panel's clicks: Activate is the primary button, SecondaryActivate the middle one.
		std::function<void()> activate;
		std::function<void()> secondaryActivate;
		// A panel asks for the menu (ContextMenu); the panel itself shows it from /MenuBar.
		std::function<void()> contextMenu;
		// Whether the watcher took the item: after each registration's answer.
		std::function<void(bool registered, const std::string& why)> registered;
		// Whether the peer (its unique bus name) may click now; one that may not is answered
		// with LimitsExceeded and the view is not clicked. Null: every click is taken.
		std::function<bool(const char* peer)> pace;
	};

	struct Identity {
		// The n of the bus name.
		int32 number = 0;
		// Id (stable, for the panel's settings) and Title (for people).
		std::string id;
		std::string title;
	};

	StatusNotifierItem(BusLoop& loop, Identity identity, Hooks hooks, DbusMenu::Hooks menuHooks);
	// Releases the name, closes the connection and removes the icons' folder.
	~StatusNotifierItem();
	StatusNotifierItem(const StatusNotifierItem&) = delete;
	StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

	// Connects, exports both objects and asks for the name; false with the reason in *error.
	bool Open(std::string* error);
	const std::string& BusName() const { return fBusName; }

	// Registers with the watcher (now, or once the name is ours); again after each call, for a
	// watcher that has just appeared or restarted.
	void Register();
	// The watcher went: nothing to do but wait for the next one.
	void WatcherGone() { fWantsRegistration = false; }

	void SetPicture(const IconPicture& picture);
	void SetAttention(bool attention);
	void SetToolTipText(const std::string& text);
	const IconPicture& Picture() const { return fPicture; }
	bool Attention() const { return fAttention; }

	// After a successful Open.
	DbusMenu& Menu() { return *fMenu; }

private:
	static int OnProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
	                      sd_bus_message* reply, void* self, sd_bus_error* error);
	// False, with the error set, when the caller may not click now.
	bool Paced(sd_bus_message* call, sd_bus_error* error);
	static int OnActivate(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnSecondaryActivate(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnContextMenu(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnScroll(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnActivationToken(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnNameAcquired(sd_bus_message* reply, void* self, sd_bus_error* error);
	static int OnRegistered(sd_bus_message* reply, void* self, sd_bus_error* error);

	void SendRegistration();
	// Tells the panels of a picture that they have not been told of yet.
	void Announce();
	void Emit(const char* signal);

	BusLoop& fLoop;
	Identity fIdentity;
	Hooks fHooks;
	std::string fBusName;
	BusHandle fBus;
	SlotHandle fObject;
	SlotHandle fNameRequest;
	SlotHandle fRegistration;
	// Made by Open; declared after the connection, so that it goes first.
	DbusMenu::Hooks fMenuHooks;
	std::unique_ptr<DbusMenu> fMenu;

	bool fNameOwned = false;
	bool fWantsRegistration = false;
	IconPicture fPicture;
	std::vector<IconPicture> fSizes;
	// The theme folder of the picture's icons (empty where none could be made), the name of the
	// picture there (empty while it is not written), and the names written: the picture's and
	// its inversion's.
	std::string fIconFolder;
	std::string fIconName;
	std::vector<std::string> fIconNames;
	// The pictures as the last NewIcon and NewAttentionIcon told them.
	IconPicture fIconSaid;
	IconPicture fAttentionIconSaid;
	bool fAttention = false;
	std::string fToolTipText;
};

} // namespace DeskbarHost
