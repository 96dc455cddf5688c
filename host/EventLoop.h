// The host's one event loop: each thread of the host that waits for something runs one, and every
// job on that thread registers a source with it instead of polling on its own. A loop owns its
// descriptors' watches, its timers, its signals and the work posted to it; it runs them one at a
// time on its thread, so that nothing it runs needs a lock against anything else it runs.
//
// Threads. Post and Quit may be called on any thread. Everything else is for the loop's thread
// (the one in Run), or for any thread before Run starts and after it has returned. Posted tasks run
// in the order they were posted; due timers in the order of their deadlines (then of their
// creation); then descriptors and sources in the order they were added. A callback may add and
// remove watches, timers and sources, its own included; one removed before its turn does not run.
#pragma once

#include <SupportDefs.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace DeskbarHost {

class EventLoop {
public:
	typedef std::function<void()> Task;
	// Names a timer, a watch or a source; never 0, never reused by the loop.
	typedef uint64 Id;

	EventLoop();
	// Stops the thread that Start began. A loop that Run runs must have returned first.
	~EventLoop();
	EventLoop(const EventLoop&) = delete;
	EventLoop& operator=(const EventLoop&) = delete;

	// Whether the loop could be made (its wake-up descriptor); nothing else works without it.
	bool IsValid() const { return fWake >= 0; }

	// Runs on the calling thread until Quit, then returns after the callback in hand.
	void Run();
	// Any thread. Run returns at its next turn; the tasks it has not run yet are dropped.
	void Quit();
	// Any thread. False, with the task dropped, once Quit or Stop was called.
	bool Post(Task task);

	// Runs Run on a thread of its own. B_ERROR when the loop is not valid.
	status_t Start();
	// Any thread but the loop's: runs `last` on the loop's thread after the tasks posted before
	// it (so that it can release what they used), quits, and waits for the thread that Start
	// began. Tasks posted afterwards are dropped. Does nothing the second time.
	void Stop(Task last = nullptr);
	bool OnLoopThread() const { return std::this_thread::get_id() == fRunner.load(); }

	// Runs `task` once, `delay` microseconds from now (at once for 0 or less).
	Id After(bigtime_t delay, Task task);

	// `ready` runs with the revents of poll whenever `fd` (which the caller keeps open until the
	// watch is removed) has any of `events`, or an error or hang-up.
	Id Watch(int fd, short events, std::function<void(short revents)> ready);
	void SetEvents(Id watch, short events);

	// A source whose descriptor, events and deadline may change at every turn, as a bus
	// connection's or a display's do: `prepare` is asked before each wait; `dispatch` runs after
	// the wait when the descriptor had an event or the deadline (milliseconds from the prepare,
	// -1 for none) has come, with the revents (0 when only the deadline came).
	struct Poll {
		int fd = -1;
		short events = 0;
		int timeout = -1;
	};
	Id AddSource(std::function<Poll()> prepare, std::function<void(short revents)> dispatch);

	// Removes a timer, a watch or a source; an id that has run or gone already does nothing.
	void Cancel(Id id);

	// Runs `task` on this loop's thread whenever the process receives `signal`, from the call
	// on. One loop per process watches a signal (the last to ask), and several loops may each
	// watch their own; the handler stays installed for the process's life, a signal that comes
	// while the loop is not running waits for it, and one that comes after the loop has gone is
	// dropped.
	Id WatchSignal(int signal, Task task);

private:
	struct Source {
		std::function<Poll()> prepare;
		std::function<void(short)> dispatch;
		// For a plain watch.
		int fd = -1;
		short events = 0;
	};

	void Wake();
	void RunTasks();
	void RunDueTimers();
	int TimerTimeout() const;

	int fWake = -1;
	std::thread fThread;
	std::atomic<std::thread::id> fRunner{};

	std::mutex fLock;
	// Guarded by fLock.
	std::vector<Task> fTasks;
	bool fQuitting = false;
	bool fStopped = false;

	// The loop's thread only.
	Id fNextId = 1;
	// By deadline (CLOCK_MONOTONIC microseconds), then by id.
	std::multimap<std::pair<uint64, Id>, Task> fTimers;
	std::map<Id, std::pair<uint64, Id>> fTimerKeys;
	std::map<Id, Source> fSources;
	std::map<int, Task> fSignals;
	// The pipe that the signals this loop watches are written to; made by the first WatchSignal.
	int fSignalPipe[2] = {-1, -1};
};

} // namespace DeskbarHost
