// What happens in the host, as its core raises it for the front ends to show: the tray's items,
// their icons and menus, the other windows, sounds, launches and troubles. The core formats
// nothing; each front end renders the events its own way (lines, the panel, the display).
//
// Every call returns without waiting for a window or a peer: it is made on the thread where the
// event happened (named with each call), which may be a window's thread in the middle of its
// work. Each has a default that ignores the event.
#pragma once

#include <InterfaceHost.h>
#include <SupportDefs.h>

#include <optional>
#include <string>

#include "HostModel.h"

class BMessage;

namespace DeskbarHost {

class HostEvents {
public:
	virtual ~HostEvents() = default;

	// The host serves at `socketPath`; on the session's thread, once.
	virtual void Ready(const std::string& /*socketPath*/) {}
	// The session has ended, everything else said; on the session's thread, last of all.
	virtual void Stopped() {}

	// An item's view was attached to the tray, and detached and destroyed (only the id and the
	// name are set then); on the tray window's thread.
	virtual void ItemAdded(const TrayItem&) {}
	virtual void ItemRemoved(const TrayItem&) {}
	// A request to add the item at `path` was refused; on the requesting thread.
	virtual void ItemRefused(const std::string& /*path*/, status_t /*status*/, const std::string& /*reason*/)
	{
	}

	// The view watcher (ViewWatcher.h). The picture is the view's 16 by 16 pixels as the tray
	// shows them (Pixels.h); the state changes only between Normal and Inverted; attention is the
	// blink, on while the view inverts its icon and off once it rests. On the tray window's thread,
	// attention also on the session's.
	virtual void PictureChanged(const TrayItem&, const InterfaceHost::Pixels& /*picture*/) {}
	virtual void IconStateChanged(const TrayItem&, IconState) {}
	virtual void AttentionChanged(const TrayItem&, bool /*attention*/) {}
	// The view's menu as it stands, with a revision that grows with every change; on the tray
	// window's thread.
	virtual void MenuChanged(const TrayItem&, const InterfaceHost::MenuDescription&, uint32 /*revision*/) {}

	// A person opened a menu: a view's pop-up menu that a click opened, or the panel's copy of
	// it. On the thread that opened it, which may wait in the menu.
	virtual void MenuOpened(const InterfaceHost::MenuDescription&) {}

	// The windows other than the tray (WindowWatcher.h); on each window's thread.
	virtual void WindowShown(const WindowReport&) {}
	virtual void WindowChanged(const WindowReport&) {}
	virtual void WindowHidden(const WindowReport&) {}
	virtual void WindowClosed(const WindowReport&) {}

	// A sound event played for the item `item` (-1 when no item was being served); on the playing
	// thread.
	virtual void SoundPlayed(const std::string& /*event*/, int32 /*item*/) {}
	// The Sounds preferences were asked for (a program's "Configure Sound").
	virtual void SoundsPreferencesOpened() {}
	// A browser launch that the host records instead of starting it (--record-launches), with the
	// launch's message (null for none).
	virtual void LaunchRecorded(const std::string& /*signature*/, const BMessage* /*message*/) {}
	// A page that was chosen did not open (no URL at all when `url` is empty), and why.
	virtual void PageNotOpened(const std::optional<std::string>& /*url*/, const std::string& /*reason*/) {}
	// A trouble of the host, as it is said on standard error (Troubles.h), without the program's
	// name; any thread.
	virtual void Trouble(const std::string& /*text*/) {}
};

} // namespace DeskbarHost
