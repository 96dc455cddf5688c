// The test's own connection to a desktop's session bus, for what a test asks the bus itself:
// who owns a name, that owner's pid, the names there are. Owned and used by one thread; every
// call is bounded by sd-bus's method timeout, set short.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;

namespace acceptance {

class BusClient {
public:
	// Connects to the bus at `address`; Ok() is false when it cannot.
	explicit BusClient(const std::string& address);
	~BusClient();
	BusClient(const BusClient&) = delete;
	BusClient& operator=(const BusClient&) = delete;

	bool Ok() const { return fBus != nullptr; }
	bool HasOwner(const std::string& name);
	// The pid of the process that owns `name` now (GetConnectionUnixProcessID).
	std::optional<pid_t> OwnerPid(const std::string& name);
	// Every name on the bus, unique ones included.
	std::vector<std::string> Names();
	// Has the bus start the service that `name` is activatable as (StartServiceByName).
	bool StartService(const std::string& name);
	// Waits until `name` has an owner (or, with `owned` false, has none).
	bool AwaitOwner(const std::string& name, std::chrono::milliseconds timeout, bool owned = true);
	// A string property of an object, or nullopt when it cannot be read.
	std::optional<std::string> StringProperty(const std::string& destination, const std::string& path,
	                                          const std::string& interface, const std::string& property);

	// A pixmap property of a StatusNotifierItem (a(iiay): width, height, ARGB32 bytes in network
	// order); empty when it cannot be read.
	struct Pixmap {
		int width = 0;
		int height = 0;
		std::vector<uint8_t> argb;
	};
	std::vector<Pixmap> PixmapProperty(const std::string& destination, const std::string& path,
	                                   const std::string& interface, const std::string& property);

private:
	sd_bus* fBus = nullptr;
};

} // namespace acceptance
