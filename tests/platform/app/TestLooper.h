// A looper whose behaviour each test sets, and that tells when it has been destroyed; plus
// bounded waits, so that a hang fails the test instead of stalling the run.
#pragma once

#include <Looper.h>
#include <Message.h>

#include "Eventually.h"
#include "ThreadExit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

constexpr std::chrono::seconds kDeadline(10);

template <typename T> bool Ready(std::future<T>& future)
{
	return future.wait_for(kDeadline) == std::future_status::ready;
}

template <typename T> bool Ready(std::shared_future<T>& future)
{
	return future.wait_for(kDeadline) == std::future_status::ready;
}

// True once the thread has ended within the deadline. A looper's thread ends only after the
// looper is wholly destroyed, base classes included.
inline bool Ended(thread_id thread)
{
	return WaitForThreadExit(thread, kDeadline).has_value();
}

class TestLooper : public BLooper {
public:
	explicit TestLooper(const char* name = "test looper", int32 capacity = 200)
	    : BLooper(name, B_NORMAL_PRIORITY, capacity), fGoneFuture(fGone.get_future())
	{
	}

	std::function<void(BMessage*)> onMessage;
	std::function<bool()> onQuitRequested;

	void MessageReceived(BMessage* message) override
	{
		if (onMessage)
			onMessage(message);
		else
			BLooper::MessageReceived(message);
	}
	bool QuitRequested() override { return onQuitRequested ? onQuitRequested() : true; }

	// Ready once the looper's own destructor has run (its base's still runs after that).
	std::shared_future<void> Gone() const { return fGoneFuture; }

protected:
	~TestLooper() override { fGone.set_value(); }

private:
	std::promise<void> fGone;
	std::shared_future<void> fGoneFuture;
};

// Quits a looper that a test started, whatever state the test left it in.
inline void QuitLooper(BLooper* looper)
{
	if (looper->Lock())
		looper->Quit();
}
