/*
 * Passes envelopes from sending threads to the looper and keeps the looper's lock, with one mutex
 * guarding both. Push and PushQuit append, and Take empties the queue in one swap. Close is final,
 * since nothing resets `fClosed`; it wakes the waiters of both conditions so that they see it.
 */
#include <MessagePort.h>

namespace BPrivate {

// A capacity of 0 becomes 1, as Push would otherwise never find room.
MessagePort::MessagePort(int32 token, size_t capacity) : fToken(token), fCapacity(capacity > 0 ? capacity : 1)
{
}

status_t MessagePort::Push(Envelope envelope, bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(fMutex);
	// Closing also ends the wait with true, so `fClosed` has to be looked at before `room`.
	bool room = WaitFor(fQueueChanged, guard, timeout, [&] { return fClosed || fQueue.size() < fCapacity; });
	if (fClosed)
		return B_BAD_PORT_ID;
	if (!room)
		return timeout <= 0 ? B_WOULD_BLOCK : B_TIMED_OUT;
	fQueue.push_back(std::move(envelope));
	fQueueChanged.notify_all();
	return B_OK;
}

bool MessagePort::PushQuit()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fClosed)
		return false;
	Envelope quit;
	quit.quit = true;
	// Ignores the capacity, so a full queue can't hold up quitting.
	fQueue.push_back(std::move(quit));
	fQueueChanged.notify_all();
	return true;
}

std::deque<Envelope> MessagePort::Take()
{
	std::unique_lock<std::mutex> guard(fMutex);
	fQueueChanged.wait(guard, [&] { return !fQueue.empty(); });
	std::deque<Envelope> taken;
	taken.swap(fQueue);
	// Senders waiting for room wait on the same condition.
	fQueueChanged.notify_all();
	return taken;
}

bool MessagePort::HasMessages()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return !fQueue.empty();
}

std::deque<Envelope> MessagePort::Close()
{
	std::deque<Envelope> left;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fClosed = true;
		left.swap(fQueue);
	}
	fQueueChanged.notify_all();
	fLockFree.notify_all();
	return left;
}

bool MessagePort::IsClosed()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fClosed;
}

status_t MessagePort::Lock(bigtime_t timeout)
{
	std::thread::id me = std::this_thread::get_id();
	std::unique_lock<std::mutex> guard(fMutex);
	// Tested before `fClosed`, which lets the holder nest its lock even after Close.
	if (fLockCount > 0 && fOwner == me) {
		fLockCount++;
		return B_OK;
	}
	bool free = WaitFor(fLockFree, guard, timeout, [&] { return fClosed || fLockCount == 0; });
	if (fClosed)
		return B_BAD_VALUE;
	if (!free)
		return timeout <= 0 ? B_WOULD_BLOCK : B_TIMED_OUT;
	fOwner = me;
	fLockCount = 1;
	return B_OK;
}

void MessagePort::Unlock()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fLockCount == 0 || fOwner != std::this_thread::get_id())
		return;
	// Two Locks need two Unlocks. Waking one waiter is enough, because only one can take the lock.
	if (--fLockCount == 0) {
		fOwner = std::thread::id();
		fLockFree.notify_one();
	}
}

bool MessagePort::IsLockedByCaller()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fLockCount > 0 && fOwner == std::this_thread::get_id();
}

void MessagePort::ReleaseAll()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fLockCount == 0 || fOwner != std::this_thread::get_id())
		return;
	fLockCount = 0;
	fOwner = std::thread::id();
	fLockFree.notify_one();
}

} // namespace BPrivate
