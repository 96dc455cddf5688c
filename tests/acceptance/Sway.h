// A headless Wayland desktop: sway 1.7 with wlroots' headless back end and its pixman renderer,
// one output of 1280x800, waybar 0.9 at the top with its tray module (it owns the
// StatusNotifierWatcher), and on demand mako as the notification server and wayvnc for input.
// sway refuses to run as root: the Desktop must have been made with a user (and without Xvfb);
// no XWayland either, which this machine lacks and the tray does not need.
//
// Everything is started through the desktop, which owns it; a Sway is used by the test's thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Desktop.h"
#include "Looking.h"
#include "RfbClient.h"
#include "ServerNotifications.h"

namespace acceptance {

class Sway {
public:
	explicit Sway(Desktop& desktop) : fDesktop(desktop) {}

	// Starts sway with waybar and waits until both are up: the compositor's socket named, the
	// bar on the screen, the watcher on the bus. Sets WAYLAND_DISPLAY for the desktop's programs.
	testing::AssertionResult Start();
	// Where waybar is.
	Rect Bar() const { return {0, 0, 1280, 30}; }

	// A screenshot (grim) of the whole output or a part.
	Picture Shot(const Rect& area);
	Look Looker();

	testing::AssertionResult StartMako();
	// What mako shows now (makoctl list).
	std::vector<ServerNotification> MakoNotifications();
	// A person's click on the newest notification (its default action).
	testing::AssertionResult MakoInvoke();

	// Starts wayvnc on a free port of 127.0.0.1 and connects to it.
	testing::AssertionResult StartInput();
	RfbClient& Input() { return *fInput; }

private:
	Desktop& fDesktop;
	DesktopProgram* fSway = nullptr;
	std::unique_ptr<RfbClient> fInput;
};

} // namespace acceptance
