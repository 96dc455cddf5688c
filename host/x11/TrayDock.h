// Where the tray's items show on the display while the desktop's panel does not show them
// itself: each item as an icon (TrayIcon) docked in the XEmbed tray that owns the screen's
// _NET_SYSTEM_TRAY_S<n> selection, in the visual the tray asks for, docked again whenever a tray
// manager appears (its MANAGER message) or goes; with no tray manager, the whole tray in a small
// Deskbar window of the host's own, so that the icons are never nowhere. Owned and used by the
// display's thread alone.
#pragma once

#include <InterfaceHost.h>

#include <map>
#include <memory>
#include <string>

#include "ProgramFace.h"
#include "TrayIcon.h"
#include "WindowMirror.h"
#include "XConnection.h"

namespace DeskbarHost {

struct TrayItem;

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
	// The item's frame is its square in the tray window; its path names the program whose
	// face the icon wears.
	void AddItem(const TrayItem& item);
	void RemoveItem(int32 id);

	// Takes the events about tray managers and the icons; false for the others (a press on an
	// icon among them: see IconPoint).
	bool Handle(const XEvent& event);
	// The tray window's new pixels for the icons and the Deskbar window.
	void Update(const InterfaceHost::Pixels& pixels);
	// The mirror of the dock's own Deskbar window, when `window` is it; null otherwise.
	WindowMirror* MirrorOf(::Window window);
	// The kit window and its point that a point of one of the icons stands for; false when
	// `window` is none of them.
	bool IconPoint(::Window window, int x, int y, InterfaceHost::window_id* source, BPoint* where) const;

	::Window Manager() const { return fManager; }
	bool ShowsOwnWindow() const { return fOwnWindow != nullptr; }
	// The icon of an item, while it has one.
	const TrayIcon* IconOf(int32 id) const;

private:
	struct Item {
		std::string name;
		BRect frame;
		ProgramFace face;
		std::unique_ptr<TrayIcon> icon;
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
	// The visual the manager asks the icons to use.
	TrayVisual fVisual;
	bool fInPanel = false;
	bool fStarted = false;
	std::map<int32, Item> fItems;
	std::unique_ptr<WindowMirror> fOwnWindow;
};

} // namespace DeskbarHost
