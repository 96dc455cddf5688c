#include "BusLoop.h"

#include <time.h>

#include <climits>

namespace DeskbarHost {

namespace {

uint64 Now()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return uint64(now.tv_sec) * 1000000 + uint64(now.tv_nsec) / 1000;
}

} // namespace

void BusLoop::Attach(sd_bus* bus, std::function<void(int error)> lost)
{
	Connection connection;
	connection.lost = std::move(lost);
	connection.source = AddSource(
	        [this, bus] {
		        // What a call of the front end read in while it waited for its reply is queued
		        // already, and the socket no longer shows it: it is processed before any wait.
		        if (!Process(bus))
			        return Poll{};
		        Poll poll;
		        poll.fd = sd_bus_get_fd(bus);
		        int events = sd_bus_get_events(bus);
		        poll.events = short(events < 0 ? 0 : events);
		        uint64 deadline = 0;
		        if (sd_bus_get_timeout(bus, &deadline) >= 0 && deadline != UINT64_MAX) {
			        uint64 now = Now();
			        uint64 ms = deadline <= now ? 0 : (deadline - now + 999) / 1000;
			        poll.timeout = ms > uint64(INT_MAX) ? INT_MAX : int(ms);
		        }
		        return poll;
	        },
	        [this, bus](short) { Process(bus); });
	fBuses[bus] = std::move(connection);
}

void BusLoop::Detach(sd_bus* bus)
{
	auto found = fBuses.find(bus);
	if (found == fBuses.end())
		return;
	Cancel(found->second.source);
	fBuses.erase(found);
}

bool BusLoop::Process(sd_bus* bus)
{
	int result = 0;
	// A callback may detach the connection it is called for.
	while (fBuses.count(bus) != 0 && (result = sd_bus_process(bus, nullptr)) > 0) {
	}
	auto found = fBuses.find(bus);
	if (found == fBuses.end())
		return false;
	if (result >= 0)
		return true;
	std::function<void(int)> lost = std::move(found->second.lost);
	Detach(bus);
	if (lost)
		lost(-result);
	return false;
}

} // namespace DeskbarHost
