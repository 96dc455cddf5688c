// A private desktop for one test: a temporary folder that holds the home, configuration, cache
// and runtime folders of everyone on it; an X server of its own (Xvfb, or the display a Wayland
// compositor brings); a private session bus; and the environment every program of the desktop
// gets, the test's own environment left out. Nothing outside the folder is written.
//
// The desktop owns the programs it starts: a reference from Start() stays valid for the desktop's
// lifetime. When it goes it stops them in reverse order of their start, then the buses (and what
// they activated), then anything else that still runs with the desktop's environment, then the X
// server, each by its pid, and removes the folder. Used by the test's
// thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Deadlines.h"
#include "DesktopProgram.h"
#include "RunProcess.h"
#include "SessionBus.h"
#include "TestFolders.h"
#include "XvfbDisplay.h"

namespace acceptance {

struct DesktopOptions {
	SessionBusOptions bus{};
	// A private system bus as well (DBUS_SYSTEM_BUS_ADDRESS), with nothing activatable.
	bool systemBus = false;
	// Variables for every program of the desktop, the bus daemons and what they activate
	// included, over the defaults.
	Environment variables{};
	// False where a compositor brings the X display (SetDisplay() names it).
	bool xvfb = true;
	std::string screen = "1280x800x24";
	// Everything of the desktop runs as this user, who then owns its folder.
	std::optional<User> user{};
};

class Desktop {
public:
	explicit Desktop(DesktopOptions options = {});
	~Desktop();
	Desktop(const Desktop&) = delete;
	Desktop& operator=(const Desktop&) = delete;

	// Whether the folder, the X server and the bus are there.
	testing::AssertionResult Started() const;

	// DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR,
	// NO_AT_BRIDGE=1, PATH, LANG; no SESSION_MANAGER.
	const Environment& Variables() const { return fVariables; }
	void SetVariable(const std::string& name, const std::string& value) { fVariables[name] = value; }
	// Another X display for the desktop's programs (a compositor's XWayland).
	void SetDisplay(const std::string& display) { SetVariable("DISPLAY", display); }
	std::string Display() const;
	std::string BusAddress() const;
	const std::optional<User>& RunAs() const { return fUser; }

	// A path in the desktop's folder, and the configuration folder (XDG_CONFIG_HOME).
	std::string Path(const std::string& name) const { return fFolder.File(name); }
	std::string ConfigFolder() const { return Path("config"); }
	std::string RuntimeFolder() const { return Path("runtime"); }
	// Writes a file below the folder, making the folders on its way; owned by the desktop's user.
	std::string WriteFile(const std::string& relative, const std::string& text) const;

	// Starts a program of the desktop with its variables and `extra`; owned by the desktop.
	DesktopProgram& Start(const std::string& name, const std::vector<std::string>& argv,
	                      const Environment& extra = {});
	// Runs a short program of the desktop (dunstctl, xprop ...) to its end, bounded.
	ProcessResult Run(const std::vector<std::string>& argv, std::chrono::seconds limit = kAnswerDeadline,
	                  const Environment& extra = {}) const;

private:
	void Own(const std::string& path) const;
	// Kills, by pid, whatever of the desktop still runs outside the programs' groups.
	void StopStrays() const;

	TemporaryFolder fFolder{"newsperch-acceptance"};
	std::optional<User> fUser;
	std::string fTrouble;
	Environment fVariables;
	std::unique_ptr<XvfbDisplay> fX;
	std::unique_ptr<SessionBus> fSystemBus;
	std::unique_ptr<SessionBus> fBus;
	// In order of their start.
	std::vector<std::unique_ptr<DesktopProgram>> fPrograms;
};

} // namespace acceptance
