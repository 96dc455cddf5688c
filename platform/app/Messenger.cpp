/*
 * Addresses a handler by two tokens, its looper's and its own, so no pointer to the target is kept
 * that could dangle. Validity checks, target lookup and locking ask TokenRegistry each time, while
 * sending hands the tokens to Delivery. A send with a reply handler passes on that handler's
 * tokens; one with a reply message goes through SendAndWait.
 */
#include <Messenger.h>

#include <Delivery.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <MessagePort.h>
#include <TokenRegistry.h>

using BPrivate::Delivery;
using BPrivate::TokenRegistry;

namespace {

void ReplyTarget(BHandler* replyTo, int32* looper, int32* handler)
{
	*looper = -1;
	*handler = -1;
	if (replyTo != nullptr && replyTo->Looper() != nullptr) {
		*looper = replyTo->Looper()->Token();
		*handler = replyTo->Token();
	}
}

} // namespace

BMessenger::BMessenger() = default;

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
	// On an error neither token is assigned, and `result`, which may be null, is the only report.
	status_t status = B_OK;
	if (handler != nullptr) {
		const BLooper* own = handler->Looper();
		if (own == nullptr)
			status = B_BAD_VALUE;
		else if (looper != nullptr && looper != own)
			status = B_MISMATCHED_VALUES;
		else {
			fLooper = own->Token();
			fHandler = handler->Token();
		}
	} else if (looper != nullptr) {
		fLooper = looper->Token();
		fHandler = BPrivate::kPreferredHandler;
	} else {
		status = B_BAD_VALUE;
	}
	if (result != nullptr)
		*result = status;
}

BMessenger::~BMessenger() = default;

bool BMessenger::operator==(const BMessenger& other) const
{
	return fLooper == other.fLooper && fHandler == other.fHandler;
}

bool BMessenger::IsValid() const
{
	TokenRegistry& registry = TokenRegistry::Get();
	std::shared_ptr<BPrivate::MessagePort> port = registry.FindPort(fLooper);
	if (port == nullptr || port->IsClosed())
		return false;
	// The preferred handler needs no more than an open port; a particular one must still belong to
	// this looper.
	return fHandler == BPrivate::kPreferredHandler || registry.HandlerIn(fHandler, fLooper);
}

BHandler* BMessenger::Target(BLooper** looper) const
{
	TokenRegistry& registry = TokenRegistry::Get();
	BLooper* target = nullptr;
	// A looper is found as a handler under its own token, hence the cast.
	if (registry.FindPort(fLooper) != nullptr)
		target = dynamic_cast<BLooper*>(registry.FindHandler(fLooper, fLooper));
	if (looper != nullptr)
		*looper = target;
	// A null result has two meanings: with `*looper` set the target is the preferred handler, with
	// `*looper` null the looper wasn't found.
	if (target == nullptr || fHandler == BPrivate::kPreferredHandler)
		return nullptr;
	return registry.FindHandler(fHandler, fLooper);
}

bool BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	std::shared_ptr<BPrivate::MessagePort> port = TokenRegistry::Get().FindPort(fLooper);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	// The shared pointer keeps the port alive during the wait, even if the looper goes away.
	return port->Lock(timeout);
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	int32 replyLooper;
	int32 replyHandler;
	ReplyTarget(replyTo, &replyLooper, &replyHandler);
	return Delivery::Send(fLooper, fHandler, *message, replyLooper, replyHandler, nullptr, timeout);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t deliveryTimeout,
                                 bigtime_t replyTimeout) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	return Delivery::SendAndWait(fLooper, fHandler, *message, reply, deliveryTimeout, replyTimeout);
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
	BMessage message(command);
	// The type of `reply` selects the waiting overload, even when the pointer is null.
	return SendMessage(&message, reply);
}
