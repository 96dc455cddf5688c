// Where the tray's items show on the display while the desktop's panel does not show them
// itself: each item as an icon (TrayIcon) docked in the XEmbed tray that owns the screen's
// _NET_SYSTEM_TRAY_S<n> selection, docked again whenever another tray manager takes it; with no
// tray manager, or one that does not embed the icons, the whole tray in a small Deskbar window of
// the host's own, so that the icons are never nowhere.
//
// The manager is whoever the server says owns the selection: a MANAGER message, or the end of
// the manager's window, only makes the dock ask the server again, so that what another client
// forges changes nothing. A dock request has worked once the server shows the icon embedded and
// mapped. An icon that is not within kEmbedWait, that the manager lets go of or that is
// destroyed is docked again as a new icon, up to kDockTries times with one manager; after that
// the dock shows its own window until another manager comes.
//
// Owned and used by the display's thread alone.
#pragma once

#include <InterfaceHost.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ProgramFace.h"
#include "TrayIcon.h"
#include "WindowMirror.h"
#include "XConnection.h"

namespace DeskbarHost {

struct TrayItem;

class TrayDock {
public:
	typedef std::chrono::steady_clock Clock;
	static constexpr Clock::duration kEmbedWait = std::chrono::seconds(2);
	static constexpr int kDockTries = 3;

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

	// Takes the events about tray managers, the icons and the Deskbar window; false for the
	// others (a press on an icon among them: see IconPoint).
	bool Handle(const XEvent& event);
	// The tray window's new pixels for the icons and the Deskbar window.
	void Update(const InterfaceHost::Pixels& pixels);
	// The mirror of the dock's own Deskbar window, when `window` is it; null otherwise.
	WindowMirror* MirrorOf(::Window window);
	// The kit window and its point that a point of one of the icons stands for; false when
	// `window` is none of them.
	bool IconPoint(::Window window, int x, int y, InterfaceHost::window_id* source, BPoint* where) const;

	// Milliseconds until Tick has something to do, for poll(); -1 for nothing to wait for.
	int Timeout() const;
	// Docks again the icons whose requests have not worked in time.
	void Tick();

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
		// Dock requests made with the present manager.
		int tries = 0;
		// Until when the request in flight may take to work; none once it has.
		std::optional<Clock::time_point> deadline;
	};

	// Asks the server who owns the selection; drops the icons when that has changed.
	void FindManager();
	void Arrange();
	// Asks the manager to embed a new icon for the item.
	void Dock(Item& item);
	// Docks the item again, or gives the manager up when it has had its tries.
	void Redock(Item& item);
	void CheckIcon(Item& item);
	void Repaint();

	XConnection& fX;
	const InterfaceHost::window_id fTrayWindow;
	Atom fSelection = 0;
	::Window fManager = 0;
	// The visual the manager asks the icons to use.
	TrayVisual fVisual;
	// Whether the manager has failed to embed an icon kDockTries times.
	bool fManagerFailed = false;
	bool fInPanel = false;
	bool fStarted = false;
	std::map<int32, Item> fItems;
	std::unique_ptr<WindowMirror> fOwnWindow;
};

} // namespace DeskbarHost
