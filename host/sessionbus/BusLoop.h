// The one thread that owns the desktop front end's session-bus connections: every sd-bus call of
// the front end runs on it. Other threads hand it work with Post and return at once; it polls the
// attached connections' descriptors, a wake-up pipe and its own timers, and runs what is due.
// Posted tasks run in the order they were posted; timers in the order of their deadlines.
#pragma once

#include <SupportDefs.h>

#include <systemd/sd-bus.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace DeskbarHost {

class BusLoop {
public:
	BusLoop() = default;
	// Stops the loop.
	~BusLoop();
	BusLoop(const BusLoop&) = delete;
	BusLoop& operator=(const BusLoop&) = delete;

	// Starts the thread. B_ERROR when the wake-up pipe cannot be made.
	status_t Start();
	// Runs `last` on the loop's thread after the tasks posted before it (so that it can release
	// what they used), then ends the thread and waits for it. Tasks posted afterwards are dropped.
	// Any thread but the loop's; does nothing the second time.
	void Stop(std::function<void()> last = nullptr);

	// Any thread. False (and the task dropped) once Stop has begun.
	bool Post(std::function<void()> task);

	// The rest on the loop's thread only.
	typedef uint64 TimerId;
	// Runs `task` once, `delay` microseconds from now, unless cancelled first.
	TimerId After(bigtime_t delay, std::function<void()> task);
	// Cancelling a timer that ran or was cancelled already does nothing.
	void Cancel(TimerId timer);

	// Polls and processes `bus` (which the caller keeps owning) until Detach. When processing fails
	// (the bus has gone), the loop detaches it and calls `lost` with the error.
	void Attach(sd_bus* bus, std::function<void(int error)> lost);
	void Detach(sd_bus* bus);

	bool OnLoopThread() const { return std::this_thread::get_id() == fThread.get_id(); }

private:
	void Run();
	void Wake();
	void RunTasks();
	// The poll timeout in milliseconds (-1 for none) after processing every bus.
	int ProcessBuses();
	void RunDueTimers();
	int TimerTimeout() const;

	std::thread fThread;
	int fWake[2] = {-1, -1};

	std::mutex fLock;
	// Guarded by fLock.
	std::vector<std::function<void()>> fTasks;
	bool fStopping = false;
	std::atomic<bool> fEnd{false};

	// The loop's thread only.
	struct Connection {
		sd_bus* bus;
		std::function<void(int error)> lost;
	};
	std::vector<Connection> fBuses;
	// By deadline (CLOCK_MONOTONIC microseconds), then by id.
	std::multimap<uint64, std::pair<TimerId, std::function<void()>>> fTimers;
	TimerId fNextTimer = 1;
};

} // namespace DeskbarHost
