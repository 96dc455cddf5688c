#include "EventLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// The signals' way into the loops: the handler may only write to a descriptor, the write end of
// the pipe of the loop that watches the signal, so that each signal wakes its own loop only. Each
// holds the descriptor plus one, 0 for none.
std::atomic<int> sSignalPipes[NSIG];

void OnSignal(int signal)
{
	int saved = errno;
	int fd = signal > 0 && signal < NSIG ? sSignalPipes[signal].load() - 1 : -1;
	unsigned char byte = static_cast<unsigned char>(signal);
	// A full pipe means the loop has that much to read already.
	if (fd >= 0) {
		ssize_t ignored = write(fd, &byte, 1);
		(void)ignored;
	}
	errno = saved;
}

} // namespace

EventLoop::EventLoop() : fWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EventLoop::~EventLoop()
{
	Stop();
	// A signal that comes from now on finds no loop and is dropped.
	for (const auto& [signal, task] : fSignals) {
		int mine = fSignalPipe[1] + 1;
		sSignalPipes[signal].compare_exchange_strong(mine, 0);
	}
	for (int fd : fSignalPipe) {
		if (fd >= 0)
			close(fd);
	}
	if (fWake >= 0)
		close(fWake);
}

void EventLoop::Run()
{
	fRunner = std::this_thread::get_id();
	for (;;) {
		RunTasks();
		{
			std::lock_guard<std::mutex> guard(fLock);
			if (fQuitting)
				break;
		}
		RunDueTimers();

		// What each source wants now, in the order the sources were added.
		std::vector<pollfd> entries = {{fWake, POLLIN, 0}};
		std::vector<std::pair<Id, size_t>> polled;
		int timeout = -1;
		uint64 asked = Now();
		std::vector<std::pair<Id, int>> deadlines;
		std::vector<Id> ids;
		for (const auto& [id, source] : fSources)
			ids.push_back(id);
		for (Id id : ids) {
			auto found = fSources.find(id);
			if (found == fSources.end())
				continue; // removed by a prepare of this turn
			Poll poll{found->second.fd, found->second.events, -1};
			if (found->second.prepare) {
				// A copy: the prepare may remove its own source.
				std::function<Poll()> prepare = found->second.prepare;
				poll = prepare();
			}
			if (poll.fd >= 0) {
				polled.emplace_back(id, entries.size());
				entries.push_back({poll.fd, poll.events, 0});
			}
			if (poll.timeout >= 0) {
				deadlines.emplace_back(id, poll.timeout);
				timeout = Sooner(timeout, poll.timeout);
			}
		}
		// After the prepares: what they processed may have set a timer.
		timeout = Sooner(timeout, TimerTimeout());
		{
			std::lock_guard<std::mutex> guard(fLock);
			if (!fTasks.empty() || fQuitting)
				timeout = 0;
		}
		if (::poll(entries.data(), entries.size(), timeout) < 0 && errno != EINTR)
			break;
		if (entries[0].revents != 0) {
			uint64 count;
			ssize_t ignored = read(fWake, &count, sizeof(count));
			(void)ignored;
		}

		// Each source at most once a turn: for its descriptor's events, else for its deadline.
		std::map<Id, short> due;
		for (auto [id, index] : polled) {
			if (entries[index].revents != 0)
				due[id] = entries[index].revents;
		}
		int waited = int(std::min<uint64>((Now() - asked) / 1000, INT_MAX));
		for (auto [id, deadline] : deadlines) {
			if (deadline <= waited && due.count(id) == 0)
				due[id] = 0;
		}
		for (auto [id, revents] : due) {
			auto found = fSources.find(id);
			if (found == fSources.end())
				continue; // removed by a callback of this turn
			// A copy: the callback may remove its own source.
			std::function<void(short)> dispatch = found->second.dispatch;
			dispatch(revents);
		}
	}
	fRunner = std::thread::id();
}

void EventLoop::Quit()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fQuitting = true;
	}
	Wake();
}

bool EventLoop::Post(Task task)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fQuitting || fStopped)
			return false;
		fTasks.push_back(std::move(task));
	}
	Wake();
	return true;
}

status_t EventLoop::Start()
{
	if (!IsValid())
		return B_ERROR;
	fThread = std::thread([this] { Run(); });
	return B_OK;
}

void EventLoop::Stop(Task last)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fStopped)
			return;
		fStopped = true;
		fTasks.push_back([this, last = std::move(last)] {
			if (last)
				last();
			std::lock_guard<std::mutex> guard(fLock);
			fQuitting = true;
		});
	}
	Wake();
	if (fThread.joinable())
		fThread.join();
}

EventLoop::Id EventLoop::After(bigtime_t delay, Task task)
{
	Id id = fNextId++;
	std::pair<uint64, Id> key(Now() + uint64(std::max<bigtime_t>(delay, 0)), id);
	fTimers.emplace(key, std::move(task));
	fTimerKeys[id] = key;
	return id;
}

EventLoop::Id EventLoop::Watch(int fd, short events, std::function<void(short revents)> ready)
{
	Id id = fNextId++;
	Source source;
	source.fd = fd;
	source.events = events;
	source.dispatch = std::move(ready);
	fSources.emplace(id, std::move(source));
	return id;
}

void EventLoop::SetEvents(Id watch, short events)
{
	auto found = fSources.find(watch);
	if (found != fSources.end())
		found->second.events = events;
}

EventLoop::Id EventLoop::AddSource(std::function<Poll()> prepare, std::function<void(short revents)> dispatch)
{
	Id id = fNextId++;
	Source source;
	source.prepare = std::move(prepare);
	source.dispatch = std::move(dispatch);
	fSources.emplace(id, std::move(source));
	return id;
}

void EventLoop::Cancel(Id id)
{
	auto timer = fTimerKeys.find(id);
	if (timer != fTimerKeys.end()) {
		fTimers.erase(timer->second);
		fTimerKeys.erase(timer);
		return;
	}
	fSources.erase(id);
}

EventLoop::Id EventLoop::WatchSignal(int signal, Task task)
{
	if (signal <= 0 || signal >= NSIG)
		return 0;
	bool first = fSignalPipe[0] < 0;
	if (first && pipe2(fSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
		fSignalPipe[0] = fSignalPipe[1] = -1;
		return 0;
	}
	fSignals[signal] = std::move(task);
	sSignalPipes[signal] = fSignalPipe[1] + 1;
	struct sigaction action = {};
	action.sa_handler = OnSignal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(signal, &action, nullptr);
	if (!first)
		return 0;
	return Watch(fSignalPipe[0], POLLIN, [this](short) {
		unsigned char bytes[64];
		ssize_t got;
		while ((got = read(fSignalPipe[0], bytes, sizeof(bytes))) > 0) {
			for (ssize_t i = 0; i < got; i++) {
				auto found = fSignals.find(bytes[i]);
				if (found != fSignals.end()) {
					Task task = found->second;
					task();
				}
			}
		}
	});
}

void EventLoop::Wake()
{
	uint64 one = 1;
	// A counter at its limit wakes the loop as well as one more would.
	ssize_t ignored = write(fWake, &one, sizeof(one));
	(void)ignored;
}

void EventLoop::RunTasks()
{
	std::vector<Task> tasks;
	{
		std::lock_guard<std::mutex> guard(fLock);
		tasks.swap(fTasks);
	}
	for (Task& task : tasks) {
		task();
		std::lock_guard<std::mutex> guard(fLock);
		if (fQuitting)
			return;
	}
}

void EventLoop::RunDueTimers()
{
	uint64 now = Now();
	while (!fTimers.empty() && fTimers.begin()->first.first <= now) {
		Task task = std::move(fTimers.begin()->second);
		fTimerKeys.erase(fTimers.begin()->first.second);
		fTimers.erase(fTimers.begin());
		task();
	}
}

int EventLoop::TimerTimeout() const
{
	return fTimers.empty() ? -1 : Until(fTimers.begin()->first.first);
}

} // namespace DeskbarHost
