// A target for messages inside a looper.
//
// Every handler has a token in a process-wide registry from construction to destruction;
// messengers and queued messages find it by that token, never by pointer, so a handler that
// has gone is noticed instead of dereferenced. A handler belongs to at most one looper, which
// does not delete it (except the looper itself). Delete a handler of a running looper only
// while holding that looper's lock, after removing it.
#pragma once

#include <Archivable.h>
#include <OS.h>

#include <string>

class BLooper;
class BMessage;

class BHandler : public BArchivable {
public:
	explicit BHandler(const char* name = nullptr);
	// Rebuilds a handler from an archive made by Archive: its name is the "_name" field.
	explicit BHandler(BMessage* archive);
	~BHandler() override;
	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;

	// Adds "class" and, when the handler has a name, "_name".
	status_t Archive(BMessage* into, bool deep = true) const override;
	static BArchivable* Instantiate(BMessage* archive);

	// Called on the looper's thread with the looper locked. The default passes the message to
	// the next handler, if there is one; otherwise a waiting synchronous sender is answered
	// B_MESSAGE_NOT_UNDERSTOOD.
	virtual void MessageReceived(BMessage* message);

	// The looper this handler belongs to, or null.
	BLooper* Looper() const { return fLooper; }
	// Null when the handler has no name. Valid until the next SetName.
	const char* Name() const;
	void SetName(const char* name);

	// The handler that MessageReceived passes unknown messages to. A looper makes itself the
	// next handler of every handler it adopts. A next handler that has gone reads as null.
	void SetNextHandler(BHandler* handler);
	BHandler* NextHandler() const;

	// Lock this handler's looper, and only while it is still this handler's looper.
	bool LockLooper();
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

	// The registry token; constant for the handler's life.
	int32 Token() const { return fToken; }

private:
	friend class BLooper;

	void Register();

	// Constant after construction.
	int32 fToken = -1;
	// Changed only by the owning looper, under its lock.
	BLooper* fLooper = nullptr;
	int32 fNextHandler = -1;
	std::string fName;
	bool fHasName = false;
};
