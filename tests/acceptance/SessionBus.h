// A desktop's private session bus (or, asked for, a system bus of its own): a dbus-daemon of the test's own,
// from a configuration file the test writes, whose service folder holds only the services the test wants
// activated, so that no notification server or other daemon of the machine starts behind the test's back. The
// daemon runs with the desktop's environment, which every service it activates inherits. Names may be denied
// to everyone, so that a panel cannot take the role that name stands for.
//
// Stop() (and the destructor) ends each activated daemon by the pid its bus name reports, then the
// bus daemon by its own pid. Owned and used by the test's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopProgram.h"

namespace acceptance {

struct SessionBusOptions {
	// "session", or "system" for a desktop that wants a system bus of its own (GNOME Shell).
	std::string type = "session";
	// Bus names whose service files are copied from the system's service folder, with the file
	// name "<name>.service".
	std::vector<std::string> activatable{};
	// Bus names that nobody on this bus may own.
	std::vector<std::string> denied{};
};

class SessionBus {
public:
	// Writes the configuration and service folder below `folder` (which must exist) and starts the
	// daemon as `user`. Started() says whether it listens.
	SessionBus(const std::string& folder, const Environment& environment, const SessionBusOptions& options,
	           const std::optional<User>& user);
	~SessionBus();
	SessionBus(const SessionBus&) = delete;
	SessionBus& operator=(const SessionBus&) = delete;

	testing::AssertionResult Started() const;
	// The value for DBUS_SESSION_BUS_ADDRESS.
	const std::string& Address() const { return fAddress; }
	void Stop();

private:
	std::vector<std::string> fActivatable;
	std::unique_ptr<DesktopProgram> fDaemon;
	std::string fAddress;
	std::string fTrouble;
};

} // namespace acceptance
