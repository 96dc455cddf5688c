// A peer of the test on the private session bus: a connection of its own, served by a thread of
// its own (the host's BusLoop). Stand-ins (a watcher, a notification server) and the client that
// plays the panel build on it; the test reaches the peer's connection only through Run, which
// does the work on the peer's thread and waits for it, for kDeadline at most.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "BusLoop.h"
#include "SdBus.h"

namespace desktop_test {

using namespace std::chrono_literals;
constexpr auto kDeadline = 10s;

class BusPeer {
public:
	BusPeer();
	virtual ~BusPeer();
	BusPeer(const BusPeer&) = delete;
	BusPeer& operator=(const BusPeer&) = delete;

	bool Connected() const { return fConnected; }

	// Runs `work` on the peer's thread and hands back its result; a failure of the test and a
	// default value when it did not finish by the deadline.
	template <typename T> T Run(std::function<T()> work)
	{
		auto promise = std::make_shared<std::promise<T>>();
		std::future<T> result = promise->get_future();
		if (!fLoop.Post([promise, work = std::move(work)] { promise->set_value(work()); })) {
			ADD_FAILURE() << "the peer has stopped";
			return T();
		}
		if (result.wait_for(kDeadline) != std::future_status::ready) {
			ADD_FAILURE() << "the peer did not answer in time";
			return T();
		}
		return result.get();
	}
	void Run(std::function<void()> work)
	{
		Run<bool>([work = std::move(work)] {
			work();
			return true;
		});
	}

	// Waits until `done` (read under the peer's lock) holds, for kDeadline at most.
	bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kDeadline);

protected:
	// The peer's thread only.
	sd_bus* Bus() { return fBus.get(); }
	DeskbarHost::BusLoop& Loop() { return fLoop; }
	// Asks for a well-known name and waits for it; on the peer's thread.
	bool OwnName(const char* name);
	// Wakes WaitUntil after a change made under Lock().
	void Changed() { fChanged.notify_all(); }
	std::mutex& Lock() { return fLock; }
	// Stops the thread and closes the connection (the names go), after `release` ran on the
	// peer's thread: a derived class calls it in its destructor to let its slots go first.
	void Close(std::function<void()> release = nullptr);

private:
	DeskbarHost::BusLoop fLoop;
	DeskbarHost::BusHandle fBus;
	bool fConnected = false;
	std::mutex fLock;
	std::condition_variable fChanged;
};

} // namespace desktop_test
