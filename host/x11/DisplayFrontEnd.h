// The X display front end: every shown window of the kit but the tray is a real window on
// $DISPLAY, the tray's items dock in an XEmbed tray (or a Deskbar window of the host's own)
// while no panel shows them, and the menus that its own clicks open are real pop-up menus.
//
// One thread owns the X connection and does all of it, from its event loop (EventLoop.h), of
// which the connection is a source. Everything else (window listeners, the tray's item calls, the
// presence's changes, menus opening) only posts work to that loop; a menu's opener then waits for the answer,
// which comes once the menu closes, when the front end stops, or when the display is lost. Losing the display
// ends this front end alone, with a message on standard error; the host goes on with the others.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "EventLoop.h"
#include "FrontEnd.h"

union _XEvent;

namespace DeskbarHost {

class ClickCounter;
class PopUpTracker;
class TrayDock;
class WindowMirror;
class XConnection;
class XSelections;

class DisplayFrontEnd : public FrontEnd {
public:
	// `displayName` null: $DISPLAY. Start opens it on the front end's thread and fails, with the
	// reason on standard error, when it cannot; Start and Stop run on the session's thread.
	explicit DisplayFrontEnd(HostServices& services, const char* displayName = nullptr);
	~DisplayFrontEnd() override;
	DisplayFrontEnd(const DisplayFrontEnd&) = delete;
	DisplayFrontEnd& operator=(const DisplayFrontEnd&) = delete;

	const char* Name() const override { return "X11 display"; }
	MenuOrigin Origin() const override { return kDisplayOrigin; }
	status_t Start() override;
	void Stop() override;

	void ItemAdded(const TrayItem& item) override;
	void ItemRemoved(const TrayItem& item) override;
	InterfaceHost::MenuChoice AnswerMenu(const InterfaceHost::MenuDescription& menu) override;

	// Whether the display thread still runs (false once stopped or lost). Any thread.
	bool IsRunning() const;

private:
	typedef std::function<void()> Task;

	// Any thread: false once the display's thread has ended.
	bool Post(Task task);

	// The display's thread.
	std::string Open();
	EventLoop::Poll PrepareWait();
	void ReadEvents();
	void RefreshChanged();
	void Dispatch(_XEvent& event);
	void WindowEvent(InterfaceHost::window_id id, InterfaceHost::WindowEvent event);
	void Mirror(const InterfaceHost::WindowInfo& info);
	void Refresh(InterfaceHost::window_id id);
	// An X window id's mirror, a window's or the dock's; null for none.
	WindowMirror* MirrorOf(unsigned long window);
	void Pointer(const _XEvent& event);
	// Every release of a button that a kit window took, whichever X window it came to.
	void ButtonUp(const _XEvent& release);
	void OpenMenu(const InterfaceHost::MenuDescription& menu,
	              std::shared_ptr<std::promise<InterfaceHost::MenuChoice>> answer);
	void Shutdown();

	// What the presence's listener (which stays as long as the presence) reaches the front end
	// through, so that a change after the front end has gone reaches nothing.
	struct PresenceRelay {
		std::mutex lock;
		DisplayFrontEnd* target = nullptr;
	};

	HostServices& fServices;
	std::shared_ptr<PresenceRelay> fRelay;
	const std::string fDisplayName;
	bool fHasDisplayName;
	const InterfaceHost::window_id fTrayWindow;
	// The window listener's token; 0 while none is installed.
	int32 fListener = 0;
	EventLoop fLoop;

	mutable std::mutex fLock;
	// Guarded by fLock: the windows whose pixels changed since the display last looked, which
	// it reads once however often they changed.
	std::set<InterfaceHost::window_id> fChanged;
	bool fRunning = false;

	// The display's thread only.
	std::unique_ptr<XConnection> fX;
	std::map<InterfaceHost::window_id, std::unique_ptr<WindowMirror>> fWindows;
	std::unique_ptr<TrayDock> fDock;
	std::unique_ptr<PopUpTracker> fMenu;
	std::unique_ptr<XSelections> fSelections;
	std::unique_ptr<ClickCounter> fClicks;
	// The buttons held down on the display, in the kit's bits, and the kit window that took
	// the press.
	uint32 fButtons = 0;
	InterfaceHost::window_id fPressed = -1;
	// From the kit's screen coordinates to the root window's, as the last press posted found
	// them: a menu opened by that press opens where the person clicked.
	BPoint fMenuOffset;
};

} // namespace DeskbarHost
