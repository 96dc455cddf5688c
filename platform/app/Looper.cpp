/*
 * Runs a message loop on a thread of its own. Senders queue envelopes in a MessagePort, which is
 * also the looper's lock; Loop takes them out in batches, and DispatchOne turns each target token
 * into a handler and calls DispatchMessage with the lock held. Once Run has succeeded, the looper
 * deletes itself at the end of Loop, so it must be made with new, and nobody may use it after
 * Quit. Quit deletes a looper that was never run directly.
 */
#include <Looper.h>

#include <AppDefs.h>
#include <Delivery.h>
#include <Message.h>
#include <MessagePort.h>
#include <TokenRegistry.h>

#include <algorithm>

using BPrivate::Delivery;
using BPrivate::Envelope;
using BPrivate::MessagePort;
using BPrivate::TokenRegistry;

BLooper::BLooper(const char* name, int32 priority, int32 portCapacity)
    : BHandler(name),
      fPort(std::make_shared<MessagePort>(Token(), portCapacity > 0 ? static_cast<size_t>(portCapacity) : 1)),
      fPriority(priority)
{
	TokenRegistry& registry = TokenRegistry::Get();
	// The looper is its own first handler, at index 0. Its port is registered last, because
	// senders find the looper through the port and everything else must be ready by then.
	fLooper = this;
	registry.SetHandlerLooper(Token(), Token());
	fHandlers.push_back(this);
	registry.AddPort(fPort);
}

BLooper::~BLooper()
{
	TokenRegistry& registry = TokenRegistry::Get();
	// The port closes before the handlers are let go: Delivery::Send relies on this order to tell
	// a looper that is going from a single handler that has gone.
	registry.RemovePort(Token());
	std::deque<Envelope> left = fPort->Close();
	for (Envelope& envelope : left) {
		if (envelope.message != nullptr)
			Delivery::Fail(*envelope.message, B_BAD_PORT_ID);
	}
	for (BHandler* handler : fHandlers) {
		if (handler == this)
			continue;
		// The handlers are only detached, not deleted; whoever owns them may add them to another
		// looper.
		handler->fLooper = nullptr;
		registry.SetHandlerLooper(handler->Token(), BPrivate::kNoLooper);
	}
	fHandlers.clear();
	fLooper = nullptr;
	registry.SetHandlerLooper(Token(), BPrivate::kNoLooper);
}

thread_id BLooper::Run()
{
	if (fThread >= 0)
		return B_BAD_VALUE;
	thread_id thread = spawn_thread(LoopEntry, Name() != nullptr ? Name() : "looper", fPriority, this);
	if (thread < 0)
		return thread;
	// Set before the thread is resumed, so that a Quit from the very first message already sees a
	// running looper. It is never reset, so a second Run gets B_BAD_VALUE.
	fThread = thread;
	resume_thread(thread);
	return thread;
}

int32 BLooper::LoopEntry(void* looper)
{
	static_cast<BLooper*>(looper)->Loop();
	return 0;
}

void BLooper::Loop()
{
	Delivery::SetCurrentLooper(Token());
	// This reference keeps the port alive past the delete below, for the final Unlock.
	std::shared_ptr<MessagePort> port = fPort;
	std::deque<Envelope> batch;
	while (!fQuitting) {
		batch = port->Take();
		fTaken = batch.size();
		while (!batch.empty() && !fQuitting) {
			Envelope envelope = std::move(batch.front());
			batch.pop_front();
			// Counts the messages taken but not yet dispatched: with a batch of three it is 2
			// while the first is handled, and IsMessageWaiting says true even if the port is
			// empty.
			fTaken = batch.size();
			// A quit envelope takes its turn in the queue: messages before it are still
			// dispatched, those behind it are failed after the loop.
			if (envelope.quit) {
				fQuitting = true;
				break;
			}
			port->Lock(B_INFINITE_TIMEOUT);
			DispatchOne(std::move(envelope.message), envelope.handler);
			port->Unlock();
		}
	}
	// Whoever holds the lock may be using the looper: wait for them before it goes.
	port->Lock(B_INFINITE_TIMEOUT);
	for (Envelope& envelope : batch) {
		if (envelope.message != nullptr)
			Delivery::Fail(*envelope.message, B_BAD_PORT_ID);
	}
	batch.clear();
	// From here on only locals may be touched. The destructor fails whatever reached the port
	// after the last batch.
	delete this;
	port->Unlock();
	Delivery::SetCurrentLooper(-1);
}

void BLooper::DispatchOne(std::unique_ptr<BMessage> message, int32 handlerToken)
{
	BHandler* handler;
	if (handlerToken == BPrivate::kPreferredHandler) {
		handler = PreferredHandler();
		if (handler == nullptr)
			handler = this;
	} else {
		// The token is looked up again at dispatch, since the handler may have been removed or
		// moved while the message was queued.
		handler = TokenRegistry::Get().FindHandler(handlerToken, Token());
	}
	if (handler == nullptr) {
		Delivery::Fail(*message, B_BAD_HANDLER);
		return;
	}
	// A dispatch may run inside another one (a modal loop): keep the outer current message.
	BMessage* outer = fCurrentMessage;
	fCurrentMessage = message.get();
	DispatchMessage(message.get(), handler);
	if (fCurrentMessage != message.get())
		message.release(); // detached: its new owner deletes it
	fCurrentMessage = outer;
	// The message goes here; unanswered, it answers B_NO_REPLY to a waiting sender.
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr || handler == nullptr)
		return;
	// Only a quit request aimed at the looper itself is decided here; one for another handler goes
	// to its MessageReceived. The sender gets its answer before Quit begins.
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		bool agreed = QuitRequested();
		if (message->IsSourceWaiting()) {
			BMessage reply(B_REPLY);
			reply.AddBool("result", agreed);
			message->SendReply(&reply);
		}
		if (agreed)
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void BLooper::Quit()
{
	if (fThread < 0) {
		// The local reference lets the port outlive the looper, so that the locks can be released
		// after the delete.
		std::shared_ptr<MessagePort> port = fPort;
		delete this;
		port->ReleaseAll();
		return;
	}
	// The looper's own thread cannot wait for itself, so it only sets the flag; Loop deletes the
	// looper once the current dispatch has returned.
	if (Delivery::CurrentLooper() == Token()) {
		fQuitting = true;
		return;
	}
	// Both are copied first because the looper may be deleted as soon as the quit envelope is
	// queued. The locks must go before the wait, since Loop needs the port's lock to finish.
	thread_id thread = fThread;
	std::shared_ptr<MessagePort> port = fPort;
	port->PushQuit();
	port->ReleaseAll();
	status_t exitValue;
	wait_for_thread(thread, &exitValue);
}

bool BLooper::QuitRequested()
{
	return true;
}

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return PostMessage(&message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	if (handler != nullptr && handler->Looper() != this)
		return B_MISMATCHED_VALUES;
	int32 target = handler != nullptr ? handler->Token() : Token();
	int32 replyLooper = -1;
	int32 replyHandler = -1;
	// A reply handler that belongs to no looper has no queue to receive in, so both tokens stay -1
	// and the message carries no reply address.
	if (replyTo != nullptr && replyTo->Looper() != nullptr) {
		replyLooper = replyTo->Looper()->Token();
		replyHandler = replyTo->Token();
	}
	return Delivery::Send(Token(), target, *message, replyLooper, replyHandler, nullptr, B_INFINITE_TIMEOUT);
}

bool BLooper::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

void BLooper::Unlock()
{
	fPort->Unlock();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	// The looper may go while this thread waits; the port stays, and refuses the lock then.
	std::shared_ptr<MessagePort> port = fPort;
	return port->Lock(timeout);
}

bool BLooper::IsLocked() const
{
	return fPort->IsLockedByCaller();
}

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr || handler->fLooper != nullptr)
		return;
	handler->fLooper = this;
	TokenRegistry::Get().SetHandlerLooper(handler->Token(), Token());
	// A live next handler that was set beforehand is kept, so a custom chain survives being added.
	if (handler->NextHandler() == nullptr)
		handler->SetNextHandler(this);
	fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == nullptr || handler == this || handler->fLooper != this)
		return false;
	fHandlers.erase(std::remove(fHandlers.begin(), fHandlers.end(), handler), fHandlers.end());
	handler->fLooper = nullptr;
	TokenRegistry::Get().SetHandlerLooper(handler->Token(), BPrivate::kNoLooper);
	// Only a link to this looper is cut; a link to another handler stays.
	if (handler->fNextHandler == Token())
		handler->fNextHandler = -1;
	if (fPreferred == handler->Token())
		fPreferred = -1;
	return true;
}

int32 BLooper::CountHandlers() const
{
	return static_cast<int32>(fHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || static_cast<size_t>(index) >= fHandlers.size())
		return nullptr;
	return fHandlers[static_cast<size_t>(index)];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
	auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
	return found != fHandlers.end() ? static_cast<int32>(found - fHandlers.begin()) : B_ERROR;
}

BHandler* BLooper::PreferredHandler() const
{
	if (fPreferred < 0)
		return nullptr;
	// The lookup is limited to this looper, so a preferred handler that has gone or moved reads as
	// null.
	return TokenRegistry::Get().FindHandler(fPreferred, Token());
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
	fPreferred = handler != nullptr && handler->Looper() == this ? handler->Token() : -1;
}

BMessage* BLooper::DetachCurrentMessage()
{
	BMessage* message = fCurrentMessage;
	// The cleared pointer tells DispatchOne that the caller now owns the message; a second call in
	// the same dispatch returns null.
	fCurrentMessage = nullptr;
	return message;
}

bool BLooper::IsMessageWaiting() const
{
	// A message may have left the port with the batch of the one being dispatched.
	return fTaken > 0 || fPort->HasMessages();
}
