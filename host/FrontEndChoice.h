// Which front ends a host runs: the --front-end option, what the session can reach (a session
// bus, an X display), and the rule that joins the two.
//
//   text     the event lines on standard output and the commands on standard input
//   desktop  the tray in the desktop's panel over the session bus, and the windows on the X
//            display, each where it can be reached; an error when neither can be
//   both     the two at once
//   terminal the tray, its menus and the windows drawn in the terminal on standard input and
//            output; an error when they are not both a terminal
//   (none)   desktop when a session bus or a display can be reached; else terminal when standard
//            input and output are both a terminal; text otherwise
#pragma once

#include <string>

namespace DeskbarHost {

enum class FrontEndMode { Automatic, Text, Desktop, Both, Terminal };

// False for a value that names no mode.
bool ParseFrontEndMode(const std::string& value, FrontEndMode* mode);

struct DesktopReach {
	bool sessionBus = false;
	// The bus's address, or why none can be reached.
	std::string busInfo;
	bool display = false;
	// The display's name, or why none can be reached.
	std::string displayInfo;
	// Standard input and output are both a terminal.
	bool terminal = false;
	// Why they are not (empty when they are).
	std::string terminalInfo;
};

// Reads DBUS_SESSION_BUS_ADDRESS (else $XDG_RUNTIME_DIR/bus) and DISPLAY, and tries to connect
// to the local sockets they name; a bus over another transport counts as reachable without a
// try. A display counts only when its server, local or over TCP, answers the start of the X
// protocol; the probe waits for that (the host's name lookup included) 3 seconds at most. Asks
// whether standard input and output are a terminal.
DesktopReach ProbeDesktop();

struct FrontEndPlan {
	bool text = false;
	bool desktopTray = false;
	bool display = false;
	bool terminal = false;
	// One line for standard error: which front ends, and why.
	std::string reason;
};

// False with the error when desktop or both is asked for and neither a bus nor a display can be
// reached, or terminal without one.
bool PlanFrontEnds(FrontEndMode mode, const DesktopReach& reach, FrontEndPlan* plan, std::string* error);

} // namespace DeskbarHost
