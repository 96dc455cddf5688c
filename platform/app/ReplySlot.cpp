/*
 * Hands one answer from the thread that handles a message to the thread blocked in Wait. The first
 * Answer or Fail settles the slot under fLock and wakes the waiter.
 */
#include <ReplySlot.h>

#include <MessagePort.h>

namespace BPrivate {

status_t ReplySlot::Answer(const BMessage& reply)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fAnswered)
		return B_DUPLICATE_REPLY;
	// Set even when the sender has given up, so a second late answer gets B_DUPLICATE_REPLY.
	fAnswered = true;
	if (fSenderGone)
		return B_BAD_PORT_ID;
	fReply = reply;
	fChanged.notify_all();
	return B_OK;
}

void ReplySlot::Fail(status_t error)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fAnswered)
		return;
	fAnswered = true;
	fFailure = error;
	fChanged.notify_all();
}

status_t ReplySlot::Wait(bigtime_t timeout, BMessage* reply)
{
	std::unique_lock<std::mutex> guard(fLock);
	if (!WaitFor(fChanged, guard, timeout, [&] { return fAnswered; })) {
		fSenderGone = true;
		return B_TIMED_OUT;
	}
	if (fFailure != B_OK)
		return fFailure;
	*reply = fReply;
	return B_OK;
}

bool ReplySlot::SenderWaiting()
{
	std::lock_guard<std::mutex> guard(fLock);
	return !fAnswered && !fSenderGone;
}

} // namespace BPrivate
