#include <PulseTimer.h>

#include <AppDefs.h>
#include <Message.h>

#include <chrono>

namespace BPrivate {

PulseTimer::PulseTimer(BMessenger window) : fWindow(window) {}

PulseTimer::~PulseTimer()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fStop = true;
	}
	fChanged.notify_all();
	if (fThread.joinable())
		fThread.join();
}

void PulseTimer::Start()
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fThread.joinable() || fStop)
		return;
	fThread = std::thread([this] { Run(); });
}

void PulseTimer::SetRate(bigtime_t rate)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fRate = rate;
	}
	fChanged.notify_all();
}

bigtime_t PulseTimer::Rate() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fRate;
}

void PulseTimer::Run()
{
	using Clock = std::chrono::steady_clock;
	std::unique_lock<std::mutex> guard(fLock);
	Clock::time_point next = Clock::now() + std::chrono::microseconds(fRate > 0 ? fRate : 0);
	while (!fStop) {
		if (fRate <= 0) {
			fChanged.wait(guard);
			next = Clock::now() + std::chrono::microseconds(fRate > 0 ? fRate : 0);
			continue;
		}
		bigtime_t rate = fRate;
		if (fChanged.wait_until(guard, next) != std::cv_status::timeout) {
			// A new rate counts from now.
			if (fRate != rate)
				next = Clock::now() + std::chrono::microseconds(fRate > 0 ? fRate : 0);
			continue;
		}
		next += std::chrono::microseconds(rate);
		// After a stall, keep the rate rather than catching up with a burst.
		if (next < Clock::now())
			next = Clock::now() + std::chrono::microseconds(rate);
		if (!fWanted || fPending.exchange(true))
			continue;
		guard.unlock();
		BMessage pulse(B_PULSE);
		// Never wait for room: the window may be waiting for this thread to end.
		if (fWindow.SendMessage(&pulse, nullptr, 0) != B_OK)
			fPending = false;
		guard.lock();
	}
}

} // namespace BPrivate
