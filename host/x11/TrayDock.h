// Where the tray's items show on the display while the desktop's panel does not show them
// itself: each item as a 16 by 16 icon docked in the XEmbed tray that owns the screen's
// _NET_SYSTEM_TRAY_S<n> selection, docked again whenever a tray manager appears (its MANAGER
// message) or goes; with no tray manager, the whole tray in a small Deskbar window of the
// host's own, so that the icons are never nowhere. Owned and used by the display's thread alone.
#pragma once

#include <InterfaceHost.h>

#include <map>
#include <memory>
#include <string>

#include "WindowMirror.h"
#include "XConnection.h"

namespace DeskbarHost {

class TrayDock {
public:
	TrayDock(XConnection& x, InterfaceHost::window_id trayWindow);
	~TrayDock();
	TrayDock(const TrayDock&) = delete;
	TrayDock& operator=(const TrayDock&) = delete;

	// Watches for tray managers and shows the items as the state asks.
	void Start(bool inPanel);
	// While the panel shows the items, the dock shows nothing.
	void SetInPanel(bool inPanel);
	// `frame` is the item's square in the tray window.
	void AddItem(int32 id, const std::string& name, BRect frame);
	void RemoveItem(int32 id);

	// Takes the events about tray managers and the icons' embedding; false for the others.
	bool Handle(const XEvent& event);
	// The tray window's new pixels for the icons and the Deskbar window.
	void Update(const InterfaceHost::Pixels& pixels);
	// The mirror (an icon or the Deskbar window) of an X window; null for none of the dock's.
	WindowMirror* MirrorOf(::Window window);

	::Window Manager() const { return fManager; }
	bool ShowsOwnWindow() const { return fOwnWindow != nullptr; }

private:
	struct Item {
		std::string name;
		BRect frame;
		std::unique_ptr<WindowMirror> icon;
	};

	void FindManager();
	void Arrange();
	// Asks the manager to embed a new icon for the item.
	void Dock(Item& item);
	void Repaint();

	XConnection& fX;
	const InterfaceHost::window_id fTrayWindow;
	Atom fSelection = 0;
	::Window fManager = 0;
	bool fInPanel = false;
	bool fStarted = false;
	std::map<int32, Item> fItems;
	std::unique_ptr<WindowMirror> fOwnWindow;
};

} // namespace DeskbarHost
