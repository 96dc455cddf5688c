// A front end of the Deskbar host: one of the ways in which the tray, its menus, its sounds and
// the windows of the items reach a person or a script (the text lines, the desktop's panel over
// the session bus, the X display). The session starts the chosen ones once the tray shows and
// stops them before the tray goes; in between it hands each of them what happens, on the thread
// where it happens.
#pragma once

#include <InterfaceHost.h>
#include <SupportDefs.h>

#include <functional>
#include <string>

#include "TrayPresence.h"

namespace DeskbarHost {

class EventLog;
class Tray;
class WindowWatcher;
struct TrayItem;

// The tag of the mouse-downs that each front end posts (InterfaceHost::PostMouseDown), by which
// the session hands a menu that opens to the front end whose click opened it.
enum MenuOrigin : int32 {
	kNoOrigin = 0,
	kTextOrigin = 1,
	kDesktopTrayOrigin = 2,
	kDisplayOrigin = 3,
};

// What the session lends its front ends. Everything here outlives every front end.
struct HostServices {
	EventLog& log;
	Tray& tray;
	WindowWatcher& windows;
	TrayPresence& presence;
	// Ends the session as SIGTERM does. Any thread; returns at once.
	std::function<void()> requestStop;
	// Browser launches are printed instead of started (the text lines' --record-launches).
	bool recordLaunches = false;
};

class FrontEnd {
public:
	virtual ~FrontEnd() = default;

	// For messages: "text", "desktop tray", "X11 display".
	virtual const char* Name() const = 0;
	// Called once, on the session's thread. Anything but B_OK ends the host's start, with the
	// reason on standard error said by the front end itself.
	virtual status_t Start() = 0;
	// Called once after a successful Start, on the session's thread, before the other windows
	// close and the tray goes. Answers every menu it still tracks with no choice and returns
	// without waiting for any window.
	virtual void Stop() = 0;

	// Called on the tray window's thread once the item's view is attached, and once it is gone.
	virtual void ItemAdded(const TrayItem&) {}
	virtual void ItemRemoved(int32 /*id*/, const std::string& /*name*/) {}
	// A sound event played; on the playing thread (a view's, usually the tray window's).
	virtual void SoundPlayed(const std::string& /*event*/) {}
	// The Sounds preferences were asked for (a program's "Configure Sound").
	virtual void SoundsPreferencesOpened() {}
	// A pop-up menu opened, whoever opened it; the front end may show or print it. On the thread
	// that opened the menu, which waits: it must not block.
	virtual void MenuOpened(const InterfaceHost::MenuDescription&) {}
	// The choice for a menu whose origin is this front end's, on the thread that opened it,
	// which waits for the answer; an empty choice chooses nothing. The text front end also
	// answers menus that no front end's click opened.
	virtual InterfaceHost::MenuChoice AnswerMenu(const InterfaceHost::MenuDescription&) { return {}; }
};

} // namespace DeskbarHost
