// A session bus of the test's own: a dbus-daemon started for the test, which is what
// DBUS_SESSION_BUS_ADDRESS names while the object lives; stopped by its pid afterwards.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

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
	std::string fAddress;
	pid_t fPid = -1;
	std::optional<EnvironmentValue> fEnvironment;
};

} // namespace desktop_test
