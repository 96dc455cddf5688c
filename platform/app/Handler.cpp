/*
 * Gives each handler its registry token, its optional name and its place in a chain of next
 * handlers. A message that a handler does not know travels along that chain until a handler has no
 * next one, where a waiting sender is told so. Locking goes through the looper that the handler
 * belongs to at that moment.
 */
#include <Handler.h>

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <TokenRegistry.h>

using BPrivate::TokenRegistry;

BHandler::BHandler(const char* name)
{
	Register();
	SetName(name);
}

BHandler::BHandler(BMessage* archive) : BArchivable(archive)
{
	Register();
	const char* name = nullptr;
	if (archive != nullptr && archive->FindString("_name", &name) == B_OK)
		SetName(name);
}

BHandler::~BHandler()
{
	// BLooper's destructor has already cleared fLooper for itself and its handlers, so this
	// detaches only a handler whose looper still lives, before its token goes.
	if (fLooper != nullptr && static_cast<BHandler*>(fLooper) != this)
		fLooper->RemoveHandler(this);
	TokenRegistry::Get().RemoveHandler(fToken);
}

void BHandler::Register()
{
	fToken = TokenRegistry::Get().AddHandler(this);
}

status_t BHandler::Archive(BMessage* into, bool deep) const
{
	status_t status = BArchivable::Archive(into, deep);
	if (status == B_OK && fHasName)
		status = into->AddString("_name", fName.c_str());
	return status;
}

BArchivable* BHandler::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BHandler"))
		return nullptr;
	return new BHandler(archive);
}

void BHandler::MessageReceived(BMessage* message)
{
	BHandler* next = NextHandler();
	if (next != nullptr && next != this) {
		next->MessageReceived(message);
		return;
	}
	if (message != nullptr && message->IsSourceWaiting())
		message->SendReply(B_MESSAGE_NOT_UNDERSTOOD);
}

const char* BHandler::Name() const
{
	return fHasName ? fName.c_str() : nullptr;
}

void BHandler::SetName(const char* name)
{
	// An empty name still counts as a name: Name returns "" for it and null only after a null was
	// set.
	fHasName = name != nullptr;
	fName = name != nullptr ? name : "";
}

void BHandler::SetNextHandler(BHandler* handler)
{
	// Keeping the token instead of the pointer lets NextHandler notice that the next handler has
	// gone.
	fNextHandler = handler != nullptr ? handler->Token() : -1;
}

BHandler* BHandler::NextHandler() const
{
	if (fNextHandler < 0)
		return nullptr;
	return TokenRegistry::Get().FindAnyHandler(fNextHandler);
}

bool BHandler::LockLooper()
{
	return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	BLooper* looper = fLooper;
	if (looper == nullptr)
		return B_BAD_VALUE;
	status_t status = looper->LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	// The handler may have moved while this thread waited for the lock.
	if (fLooper != looper) {
		looper->Unlock();
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}

void BHandler::UnlockLooper()
{
	if (fLooper != nullptr)
		fLooper->Unlock();
}
