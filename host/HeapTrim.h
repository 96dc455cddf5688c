// Gives the heap's free pages back to the system once the host has been quiet for a while. A burst
// of work (a feed check and its news, a menu, a window) frees what it used, but the heap keeps those
// pages resident for as long as the host idles afterwards, which is most of its life.
//
// Threads: `loop` must outlive it, and it is destroyed on the loop's thread or once the loop has
// stopped; Touch and Trims on any thread.
#pragma once

#include <SupportDefs.h>

#include <atomic>

#include "EventLoop.h"

namespace DeskbarHost {

class HeapTrim {
public:
	// The trim comes `quiet` microseconds after the last Touch.
	HeapTrim(EventLoop& loop, bigtime_t quiet);
	~HeapTrim();
	HeapTrim(const HeapTrim&) = delete;
	HeapTrim& operator=(const HeapTrim&) = delete;

	// Something happened: the trim waits. Cheap enough for every event of the host.
	void Touch();

	// How many trims have run; for tests.
	int32 Trims() const { return fTrims.load(); }

private:
	void Arm(bigtime_t delay);
	void Due();

	EventLoop& fLoop;
	const bigtime_t fQuiet;
	// system_time() of the last Touch.
	std::atomic<bigtime_t> fLast{0};
	// Whether a timer is set or about to be: one at a time, however often Touch is called.
	std::atomic<bool> fArmed{false};
	std::atomic<int32> fTrims{0};
	// The loop's thread only.
	EventLoop::Id fTimer = 0;
};

} // namespace DeskbarHost
