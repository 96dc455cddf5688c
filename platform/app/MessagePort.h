// Inside the application kit: a looper's queue and lock. The port is shared between the looper
// and everyone who reaches it through a token, so it outlives the looper: once closed, it
// refuses messages and locks instead of letting anyone touch the looper that has gone.
#pragma once

#include <Message.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace BPrivate {

// The handler token that stands for the looper's preferred handler.
constexpr int32 kPreferredHandler = -1;

struct Envelope {
	std::unique_ptr<BMessage> message;
	int32 handler = kPreferredHandler;
	// Ends the loop; carries no message.
	bool quit = false;
};

class MessagePort {
public:
	MessagePort(int32 token, size_t capacity);
	MessagePort(const MessagePort&) = delete;
	MessagePort& operator=(const MessagePort&) = delete;

	int32 Token() const { return fToken; }

	// Queues the envelope, waiting up to `timeout` for room: B_OK, B_BAD_PORT_ID when closed,
	// B_WOULD_BLOCK (timeout 0) or B_TIMED_OUT when the queue stays full.
	status_t Push(Envelope envelope, bigtime_t timeout);
	// Queues a quit envelope, whatever the queue holds; false when closed.
	bool PushQuit();
	// Waits until something is queued and takes all of it.
	std::deque<Envelope> Take();
	bool HasMessages();
	// Refuses everything from now on and hands out what was still queued.
	std::deque<Envelope> Close();
	bool IsClosed();

	// The looper's recursive lock. Lock: B_OK, B_TIMED_OUT, or B_BAD_VALUE once closed (a
	// thread that holds the lock may still take it again).
	status_t Lock(bigtime_t timeout);
	void Unlock();
	bool IsLockedByCaller();
	// Drops every hold the calling thread has.
	void ReleaseAll();

private:
	// Constant after construction.
	const int32 fToken;
	const size_t fCapacity;

	std::mutex fMutex;
	std::condition_variable fQueueChanged;
	std::condition_variable fLockFree;
	// Guarded by fMutex.
	std::deque<Envelope> fQueue;
	bool fClosed = false;
	std::thread::id fOwner;
	int32 fLockCount = 0;
};

// Waits on `condition` until `ready` or `timeout` microseconds have passed; B_INFINITE_TIMEOUT
// (or anything near it) waits without end. Returns the last value of `ready`.
template <typename Ready>
bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& guard, bigtime_t timeout,
             Ready ready);

} // namespace BPrivate

#include <chrono>

template <typename Ready>
bool BPrivate::WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& guard,
                       bigtime_t timeout, Ready ready)
{
	// Beyond about a century a deadline would overflow the clock: treat it as no deadline.
	constexpr bigtime_t kForever = 3'000'000'000'000'000LL;
	if (timeout >= kForever) {
		condition.wait(guard, ready);
		return true;
	}
	if (timeout < 0)
		timeout = 0;
	return condition.wait_for(guard, std::chrono::microseconds(timeout), ready);
}
