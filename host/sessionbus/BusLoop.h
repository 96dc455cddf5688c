// The one thread that owns the desktop front end's session-bus connections: the host's event loop
// (EventLoop.h) run on a thread of its own, with the connections as its sources, so that every
// sd-bus call of the front end runs on it. Other threads hand it work with Post and return at
// once.
#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <map>

#include "EventLoop.h"

namespace DeskbarHost {

class BusLoop : public EventLoop {
public:
	typedef EventLoop::Id TimerId;

	// The loop's thread only. Processes `bus` (which the caller keeps owning) whenever it has
	// something to do, until Detach. When processing fails (the bus has gone), the loop detaches
	// it and calls `lost` with the error.
	void Attach(sd_bus* bus, std::function<void(int error)> lost);
	void Detach(sd_bus* bus);

private:
	// Processes what the connection has; false once it failed (and was detached).
	bool Process(sd_bus* bus);

	struct Connection {
		EventLoop::Id source = 0;
		std::function<void(int error)> lost;
	};
	// The loop's thread only.
	std::map<sd_bus*, Connection> fBuses;
};

} // namespace DeskbarHost
