/*
 * Answers a received message by one of two routes: the reply slot if there is one, otherwise the
 * reply looper's token through Delivery. The other overloads end in the first SendReply, where
 * `fReplied` limits a message to one reply.
 */
#include <Message.h>

#include <AppDefs.h>
#include <Delivery.h>
#include <Handler.h>
#include <Looper.h>
#include <ReplySlot.h>

namespace {

void ReplyTarget(BHandler* replyTo, int32* looper, int32* handler)
{
	*looper = -1;
	*handler = -1;
	// Without a looper a handler has no address, so both tokens stay -1.
	if (replyTo != nullptr && replyTo->Looper() != nullptr) {
		*looper = replyTo->Looper()->Token();
		*handler = replyTo->Token();
	}
}

} // namespace

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t timeout)
{
	if (reply == nullptr)
		return B_BAD_VALUE;
	if (fReplySlot != nullptr) {
		if (fReplied)
			return B_DUPLICATE_REPLY;
		// Set before answering, so a failed attempt uses up the reply too.
		fReplied = true;
		return fReplySlot->Answer(*reply);
	}
	if (fReplyLooper >= 0) {
		if (fReplied)
			return B_DUPLICATE_REPLY;
		fReplied = true;
		int32 looper;
		int32 handler;
		ReplyTarget(replyTo, &looper, &handler);
		return BPrivate::Delivery::Send(fReplyLooper, fReplyHandler, *reply, looper, handler, nullptr,
		                                timeout, true);
	}
	return B_BAD_REPLY;
}

status_t BMessage::SendReply(BMessage* reply, BMessage* replyToReply, bigtime_t sendTimeout, bigtime_t)
{
	// The cast picks the overload; a bare nullptr would fit both pointer types.
	status_t status = SendReply(reply, static_cast<BHandler*>(nullptr), sendTimeout);
	if (status == B_OK && replyToReply != nullptr) {
		// No answer to the reply is waited for, so the caller gets an empty B_NO_REPLY.
		replyToReply->what = B_NO_REPLY;
		replyToReply->MakeEmpty();
	}
	return status;
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
	BMessage reply(command);
	return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(uint32 command, BMessage* replyToReply)
{
	BMessage reply(command);
	return SendReply(&reply, replyToReply);
}

bool BMessage::IsSourceWaiting() const
{
	return fReplySlot != nullptr && !fReplied && fReplySlot->SenderWaiting();
}

bool BMessage::WasDelivered() const
{
	return fDelivered;
}

bool BMessage::IsReply() const
{
	return fIsReply;
}
