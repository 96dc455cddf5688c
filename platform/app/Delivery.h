// Inside the application kit: putting messages into queues and waiting for answers, and the
// delivery state of a message, which only this class touches.
#pragma once

#include <Message.h>

#include <memory>

namespace BPrivate {

struct ReplySlot;

class Delivery {
public:
	// Queues a copy of `message` for `handler` (kPreferredHandler: the preferred one) of the
	// looper `looper`. Replies go to the handler `replyHandler` of `replyLooper` (-1: none),
	// or into `slot` for a synchronous sender.
	static status_t Send(int32 looper, int32 handler, const BMessage& message, int32 replyLooper,
	                     int32 replyHandler, std::shared_ptr<ReplySlot> slot, bigtime_t timeout,
	                     bool isReply = false);
	// Queues a copy and waits for its answer.
	static status_t SendAndWait(int32 looper, int32 handler, const BMessage& message, BMessage* reply,
	                            bigtime_t deliveryTimeout, bigtime_t replyTimeout);
	// The message will never reach its handler: its waiting sender learns `error`.
	static void Fail(BMessage& message, status_t error);

	// The token of the looper whose thread is calling, or -1.
	static int32 CurrentLooper();
	static void SetCurrentLooper(int32 token);
};

} // namespace BPrivate
