#include <Delivery.h>

#include <MessagePort.h>
#include <ReplySlot.h>
#include <TokenRegistry.h>

namespace BPrivate {

namespace {

thread_local int32 sCurrentLooper = -1;

} // namespace

status_t Delivery::Send(int32 looper, int32 handler, const BMessage& message, int32 replyLooper,
                        int32 replyHandler, std::shared_ptr<ReplySlot> slot, bigtime_t timeout, bool isReply)
{
	TokenRegistry& registry = TokenRegistry::Get();
	std::shared_ptr<MessagePort> port = registry.FindPort(looper);
	if (port == nullptr || port->IsClosed())
		return B_BAD_PORT_ID;
	// A looper on its way out closes its port before it lets go of its handlers, so a handler
	// that seems gone may mean that the whole looper is.
	if (handler != kPreferredHandler && !registry.HandlerIn(handler, looper))
		return port->IsClosed() ? B_BAD_PORT_ID : B_BAD_HANDLER;
	// A looper that waited for room in its own full queue would wait for ever.
	if (sCurrentLooper == looper)
		timeout = 0;

	Envelope envelope;
	envelope.message = std::make_unique<BMessage>(message);
	envelope.handler = handler;
	BMessage& copy = *envelope.message;
	copy.fDelivered = true;
	copy.fIsReply = isReply;
	copy.fReplyLooper = replyLooper;
	copy.fReplyHandler = replyHandler;
	copy.fReplySlot = std::move(slot);
	// A copy that is not queued answers its slot on the way out, but nobody waits on it then.
	return port->Push(std::move(envelope), timeout);
}

status_t Delivery::SendAndWait(int32 looper, int32 handler, const BMessage& message, BMessage* reply,
                               bigtime_t deliveryTimeout, bigtime_t replyTimeout)
{
	if (reply == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<MessagePort> port = TokenRegistry::Get().FindPort(looper);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	// The target could only handle the message once this thread let go of it.
	if (sCurrentLooper == looper || port->IsLockedByCaller())
		return B_MESSAGE_TO_SELF;
	auto slot = std::make_shared<ReplySlot>();
	status_t status = Send(looper, handler, message, -1, -1, slot, deliveryTimeout);
	if (status != B_OK)
		return status;
	status = slot->Wait(replyTimeout, reply);
	if (status == B_OK) {
		reply->fIsReply = true;
		reply->fDelivered = true;
	}
	return status;
}

void Delivery::Fail(BMessage& message, status_t error)
{
	if (message.fReplySlot != nullptr && !message.fReplied) {
		message.fReplySlot->Fail(error);
		message.fReplied = true;
	}
}

int32 Delivery::CurrentLooper()
{
	return sCurrentLooper;
}

void Delivery::SetCurrentLooper(int32 token)
{
	sCurrentLooper = token;
}

} // namespace BPrivate
