#include "BusLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace DeskbarHost {

namespace {

uint64 Now()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return uint64(now.tv_sec) * 1000000 + uint64(now.tv_nsec) / 1000;
}

// Milliseconds until `deadline`, rounded up so that a wake never comes before it.
int Until(uint64 deadline)
{
	uint64 now = Now();
	if (deadline <= now)
		return 0;
	uint64 ms = (deadline - now + 999) / 1000;
	return ms > uint64(INT_MAX) ? INT_MAX : int(ms);
}

int Sooner(int a, int b)
{
	if (a < 0)
		return b;
	if (b < 0)
		return a;
	return std::min(a, b);
}

} // namespace

BusLoop::~BusLoop()
{
	Stop();
	for (int& fd : fWake) {
		if (fd >= 0)
			close(fd);
		fd = -1;
	}
}

status_t BusLoop::Start()
{
	if (pipe2(fWake, O_CLOEXEC | O_NONBLOCK) != 0)
		return B_ERROR;
	fThread = std::thread([this] { Run(); });
	return B_OK;
}

void BusLoop::Stop(std::function<void()> last)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fStopping)
			return;
		fStopping = true;
		fTasks.push_back([this, last = std::move(last)] {
			if (last)
				last();
			fEnd = true;
		});
	}
	Wake();
	if (fThread.joinable())
		fThread.join();
}

bool BusLoop::Post(std::function<void()> task)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fStopping)
			return false;
		fTasks.push_back(std::move(task));
	}
	Wake();
	return true;
}

BusLoop::TimerId BusLoop::After(bigtime_t delay, std::function<void()> task)
{
	TimerId id = fNextTimer++;
	fTimers.emplace(Now() + uint64(std::max<bigtime_t>(delay, 0)), std::make_pair(id, std::move(task)));
	return id;
}

void BusLoop::Cancel(TimerId timer)
{
	for (auto i = fTimers.begin(); i != fTimers.end(); i++) {
		if (i->second.first == timer) {
			fTimers.erase(i);
			return;
		}
	}
}

void BusLoop::Attach(sd_bus* bus, std::function<void(int error)> lost)
{
	fBuses.push_back(Connection{bus, std::move(lost)});
}

void BusLoop::Detach(sd_bus* bus)
{
	fBuses.erase(std::remove_if(fBuses.begin(), fBuses.end(),
	                            [bus](const Connection& connection) { return connection.bus == bus; }),
	             fBuses.end());
}

void BusLoop::Wake()
{
	char byte = 1;
	// A full pipe wakes the loop all the same.
	ssize_t ignored = write(fWake[1], &byte, 1);
	(void)ignored;
}

void BusLoop::Run()
{
	while (!fEnd) {
		RunTasks();
		if (fEnd)
			break;
		RunDueTimers();
		// Processing first: what it dispatched may have set a timer that this wait must end for.
		int busTimeout = ProcessBuses();
		int timeout = Sooner(busTimeout, TimerTimeout());
		// Work that the processing posted or made due is done before any wait.
		{
			std::lock_guard<std::mutex> guard(fLock);
			if (!fTasks.empty())
				timeout = 0;
		}
		std::vector<pollfd> entries = {{fWake[0], POLLIN, 0}};
		for (const Connection& connection : fBuses) {
			int fd = sd_bus_get_fd(connection.bus);
			int events = sd_bus_get_events(connection.bus);
			if (fd >= 0 && events >= 0)
				entries.push_back({fd, short(events), 0});
		}
		if (poll(entries.data(), entries.size(), timeout) < 0 && errno != EINTR)
			break;
		char drain[64];
		while (read(fWake[0], drain, sizeof(drain)) > 0) {
		}
	}
}

void BusLoop::RunTasks()
{
	std::vector<std::function<void()>> tasks;
	{
		std::lock_guard<std::mutex> guard(fLock);
		tasks.swap(fTasks);
	}
	for (auto& task : tasks) {
		task();
		if (fEnd)
			return;
	}
}

int BusLoop::ProcessBuses()
{
	int timeout = -1;
	// A callback may attach or detach connections; each round works on what was attached when it
	// began, and skips what has gone since.
	std::vector<sd_bus*> buses;
	for (const Connection& connection : fBuses)
		buses.push_back(connection.bus);
	for (sd_bus* bus : buses) {
		auto attached = [this, bus] {
			return std::any_of(fBuses.begin(), fBuses.end(),
			                   [bus](const Connection& connection) { return connection.bus == bus; });
		};
		int result = 0;
		while (attached() && (result = sd_bus_process(bus, nullptr)) > 0) {
		}
		if (!attached())
			continue;
		if (result < 0) {
			auto found = std::find_if(fBuses.begin(), fBuses.end(),
			                          [bus](const Connection& connection) { return connection.bus == bus; });
			std::function<void(int)> lost = std::move(found->lost);
			fBuses.erase(found);
			if (lost)
				lost(-result);
			continue;
		}
		uint64 deadline = 0;
		if (sd_bus_get_timeout(bus, &deadline) >= 0 && deadline != UINT64_MAX)
			timeout = Sooner(timeout, Until(deadline));
	}
	return timeout;
}

void BusLoop::RunDueTimers()
{
	uint64 now = Now();
	while (!fTimers.empty() && fTimers.begin()->first <= now) {
		std::function<void()> task = std::move(fTimers.begin()->second.second);
		fTimers.erase(fTimers.begin());
		task();
	}
}

int BusLoop::TimerTimeout() const
{
	return fTimers.empty() ? -1 : Until(fTimers.begin()->first);
}

} // namespace DeskbarHost
