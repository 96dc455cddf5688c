// A front end of the Deskbar host: one of the ways in which the tray, its menus, its sounds and
// the windows of the items reach a person or a script (the text lines, the desktop's panel over
// the session bus, the X display). The session starts the chosen ones once the tray shows and
// stops them before the tray goes; in between it hands each of them every event (HostEvents.h)
// on the thread where it happens, and the menus that its own clicks opened to answer.
#pragma once

#include <InterfaceHost.h>
#include <SupportDefs.h>

#include <functional>
#include <string>

#include "HostEvents.h"
#include "TrayPresence.h"

namespace DeskbarHost {

class MenuBroker;
class Tray;
class ViewWatcher;
class WindowWatcher;

// The tag of the mouse-downs that each front end posts (InterfaceHost::PostMouseDown), by which
// the session hands a menu that opens to the front end whose click opened it (FrontEnd::Origin).
enum MenuOrigin : int32 {
	kNoOrigin = 0,
	kTextOrigin = 1,
	kSessionBusOrigin = 2,
	kDisplayOrigin = 3,
	// A menu opened to replay a choice made elsewhere (MenuBroker.h).
	kReplayOrigin = 4,
	kTerminalOrigin = 5,
};

// What the session lends its front ends. Everything here outlives every front end.
struct HostServices {
	// Every front end's events at once, for a front end that learns of one for the others (a
	// menu that a person opened in the panel).
	HostEvents& events;
	Tray& tray;
	ViewWatcher& views;
	MenuBroker& menus;
	WindowWatcher& windows;
	TrayPresence& presence;
	// Ends the session as SIGTERM does. Any thread; returns at once.
	std::function<void()> requestStop;
	// Browser launches are printed instead of started (the text lines' --record-launches).
	bool recordLaunches = false;
};

class FrontEnd : public HostEvents {
public:
	// For messages: "text", "desktop tray", "X11 display", "terminal".
	virtual const char* Name() const = 0;
	// The tag its clicks carry; the menus they open come back to AnswerMenu.
	virtual MenuOrigin Origin() const = 0;
	// Whether it also answers the menus that no front end's click opened (the text front end,
	// where a person types).
	virtual bool AnswersUnclaimedMenus() const { return false; }

	// Called once, on the session's thread. Anything but B_OK ends the host's start, with the
	// reason said by the front end itself (Troubles.h).
	virtual status_t Start() = 0;
	// Called once after a successful Start, on the session's thread, before the other windows
	// close and the tray goes. Answers every menu it still tracks with no choice and returns
	// without waiting for any window. Events may still come afterwards, until Stopped.
	virtual void Stop() = 0;

	// The choice for a menu whose origin is this front end's, on the thread that opened it,
	// which waits for the answer; an empty choice chooses nothing.
	virtual InterfaceHost::MenuChoice AnswerMenu(const InterfaceHost::MenuDescription&) { return {}; }
};

} // namespace DeskbarHost
