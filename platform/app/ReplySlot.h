// Inside the application kit: where a synchronous sender waits for its answer.
#pragma once

#include <Message.h>

#include <condition_variable>
#include <mutex>

namespace BPrivate {

struct ReplySlot {
	// B_OK; B_DUPLICATE_REPLY when answered already; B_BAD_PORT_ID when the sender gave up.
	status_t Answer(const BMessage& reply);
	// The message never reached its handler; ignored when answered already.
	void Fail(status_t error);
	// Waits up to `timeout`: B_OK with the answer in `reply`, the failure, or B_TIMED_OUT (after
	// which the slot counts its sender as gone).
	status_t Wait(bigtime_t timeout, BMessage* reply);
	bool SenderWaiting();

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	// Guarded by fLock.
	bool fAnswered = false;
	bool fSenderGone = false;
	status_t fFailure = B_OK;
	BMessage fReply;
};

} // namespace BPrivate
