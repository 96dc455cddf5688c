// An address of a handler in a looper. A messenger holds tokens only: once its target has gone,
// every send fails at once with B_BAD_PORT_ID (the looper has gone) or B_BAD_HANDLER (the
// handler has gone or left the looper), and nothing blocks or crashes. Copies are cheap and
// independent; a messenger may be used from any thread.
#pragma once

#include <OS.h>
#include <SupportDefs.h>

#include <cstddef>

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
	// An invalid messenger.
	BMessenger();
	// Targets `handler` in its looper, or, with a null handler, `looper`'s preferred handler.
	// `result` receives B_OK, B_BAD_VALUE (no handler and no looper, or a handler without a
	// looper) or B_MISMATCHED_VALUES (the handler belongs to another looper); on failure the
	// messenger is invalid.
	BMessenger(const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
	BMessenger(const BMessenger& other) = default;
	BMessenger& operator=(const BMessenger& other) = default;
	~BMessenger();

	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }

	// True while the target looper exists and, unless the preferred handler is targeted, the
	// handler is still in it.
	bool IsValid() const;
	// The target now; the pointers dangle as soon as the target goes, so use them only under
	// the looper's lock (LockTarget). The handler is null for the preferred handler.
	BHandler* Target(BLooper** looper) const;
	// Locks the target looper; false when it has gone.
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	// Asynchronous: queue a copy and return. `timeout` bounds the wait for room in a full
	// queue (B_TIMED_OUT; B_WOULD_BLOCK for 0). Replies go to `replyTo`.
	status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
	status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
	                     bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	status_t SendMessage(uint32 command, std::nullptr_t) const
	{
		return SendMessage(command, static_cast<BHandler*>(nullptr));
	}
	status_t SendMessage(BMessage* message, std::nullptr_t, bigtime_t timeout = B_INFINITE_TIMEOUT) const
	{
		return SendMessage(message, static_cast<BHandler*>(nullptr), timeout);
	}

	// Synchronous: queue a copy and wait until the target has finished with it. `reply`
	// receives the answer; when the handler did not answer, the platform answers B_NO_REPLY for
	// it once the dispatch is done. Errors: those of the asynchronous form; B_TIMED_OUT when
	// no answer came within `replyTimeout`; B_BAD_PORT_ID when the looper went before handling
	// the message; B_BAD_HANDLER when the handler went; B_MESSAGE_TO_SELF, at once, when the
	// caller is the target looper's thread or holds its lock, since waiting could never end.
	status_t SendMessage(BMessage* message, BMessage* reply, bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
	                     bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;
	status_t SendMessage(uint32 command, BMessage* reply) const;

private:
	int32 fLooper = -1;
	// -1: the looper's preferred handler.
	int32 fHandler = -1;
};
