// Internal to the interface kit: the thread that posts B_PULSE to one window at its pulse rate.
#pragma once

#include <Messenger.h>
#include <SupportDefs.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace BPrivate {

class PulseTimer {
public:
	explicit PulseTimer(BMessenger window);
	// Stops the thread and waits for it to end.
	~PulseTimer();
	PulseTimer(const PulseTimer&) = delete;
	PulseTimer& operator=(const PulseTimer&) = delete;

	// Starts the thread; does nothing the second time.
	void Start();
	// 0 or less pauses the pulses.
	void SetRate(bigtime_t rate);
	bigtime_t Rate() const;
	// Pulses go out only while some view of the window asks for them.
	void SetWanted(bool wanted) { fWanted = wanted; }
	// The window has taken the pulse that was waiting in its queue.
	void Delivered() { fPending = false; }

private:
	void Run();

	// Constant after construction.
	BMessenger fWindow;

	mutable std::mutex fLock;
	std::condition_variable fChanged;
	// Guarded by fLock.
	bigtime_t fRate = 500000;
	bool fStop = false;
	std::thread fThread;

	std::atomic<bool> fWanted{false};
	// At most one pulse waits in the window's queue, so a busy window is never flooded.
	std::atomic<bool> fPending{false};
};

} // namespace BPrivate
