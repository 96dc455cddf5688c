// A session bus of the test's own: a dbus-daemon started for the test from a configuration of its
// own, in a process group of its own, which is what DBUS_SESSION_BUS_ADDRESS names while the
// object lives; stopped afterwards, with whatever it started. It activates nothing: a name is
// there only when the test started what owns it (the machine's notification servers would
// otherwise start at the first notification).
#pragma once

#include <optional>
#include <string>

#include "Subprocess.h"
#include "TestFolders.h"

namespace desktop_test {

class PrivateBus {
public:
	PrivateBus();
	~PrivateBus();
	PrivateBus(const PrivateBus&) = delete;
	PrivateBus& operator=(const PrivateBus&) = delete;

	// Empty when no daemon could be started.
	const std::string& Address() const { return fAddress; }

private:
	TemporaryFolder fFolder{"newsperch-bus"};
	Subprocess fDaemon;
	std::string fAddress;
	// Set once the daemon has said its address; put back before the daemon stops.
	std::optional<EnvironmentValue> fEnvironment;
};

} // namespace desktop_test
