// A thread with a message queue. Messages are taken from the queue in order and dispatched on
// the looper's thread with the looper locked.
//
// Life: a looper is made with new, started with Run and destroyed only through Quit. Called on
// its own thread, Quit ends the loop after the current message, and the looper deletes itself
// as its thread ends. Called from another thread (which should hold the lock, as the platform
// asks), Quit releases that thread's hold on the lock, makes the looper quit after the messages
// queued before it, and returns once the thread has ended and the looper is destroyed. A
// looper that never ran is deleted at once. Messages still queued when a looper goes are
// dropped; their synchronous senders get B_BAD_PORT_ID. The looper never deletes the handlers
// it holds, only forgets them.
//
// Every raw BLooper* that someone keeps dangles once the looper has gone: keep a BMessenger to
// reach a looper that may quit, and use its LockTarget instead of Lock.
#pragma once

#include <Handler.h>
#include <OS.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

class BMessage;

namespace BPrivate {
class MessagePort;
}

class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
	                 int32 portCapacity = 200);
	BLooper(const BLooper&) = delete;
	BLooper& operator=(const BLooper&) = delete;

	// Starts the looper's thread (named after the looper) and returns its id; B_BAD_VALUE when
	// the looper runs already, or the error of spawn_thread.
	virtual thread_id Run();
	virtual void Quit();
	// Asked by B_QUIT_REQUESTED before the looper quits; the default agrees.
	virtual bool QuitRequested();
	// Hands a message to its handler. The default calls handler->MessageReceived, except for
	// B_QUIT_REQUESTED to the looper itself: then QuitRequested decides, a waiting sender gets
	// B_REPLY with the bool "result", and the looper quits when it agreed.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	// Queue a copy of the message for `handler` (null: the looper itself), which must belong to
	// this looper (else B_MISMATCHED_VALUES). Replies go to `replyTo`. B_BAD_PORT_ID once the
	// looper has quit. Called on the looper's own thread with a full queue, B_WOULD_BLOCK
	// instead of waiting for room.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message, BHandler* handler = nullptr, BHandler* replyTo = nullptr);
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);

	// A recursive lock, held on the looper's thread while a message is dispatched. Lock fails
	// (false, B_BAD_VALUE with a timeout) once the looper has quit.
	bool Lock();
	void Unlock();
	status_t LockWithTimeout(bigtime_t timeout);
	// True when the calling thread holds the lock.
	bool IsLocked() const;

	// Adopts `handler` (which may not belong to another looper) and makes this looper its next
	// handler. Call with the looper locked.
	void AddHandler(BHandler* handler);
	// Gives up `handler`, which stays alive; false when it is not this looper's or is the looper.
	bool RemoveHandler(BHandler* handler);
	// The looper itself counts as one of its handlers.
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;

	// The target of messages sent through a messenger that names no handler; the looper
	// itself when none is set. A preferred handler that has gone reads as null.
	BHandler* PreferredHandler() const;
	void SetPreferredHandler(BHandler* handler);

	// The message being dispatched, or null outside a dispatch. Owned by the looper.
	BMessage* CurrentMessage() const { return fCurrentMessage; }
	// Takes the current message out of the looper's hands: the caller owns and deletes it, and
	// answers its sender (deleting it unanswered answers B_NO_REPLY).
	BMessage* DetachCurrentMessage();
	// True when messages wait in the queue.
	bool IsMessageWaiting() const;

	// The looper's thread, or B_ERROR before Run.
	thread_id Thread() const { return fThread; }

protected:
	// Only Quit destroys a looper.
	~BLooper() override;

private:
	static int32 LoopEntry(void* looper);
	void Loop();
	void DispatchOne(std::unique_ptr<BMessage> message, int32 handlerToken);

	// Constant after construction.
	std::shared_ptr<BPrivate::MessagePort> fPort;
	int32 fPriority;

	// Guarded by the looper's lock.
	std::vector<BHandler*> fHandlers;
	int32 fPreferred = -1;
	BMessage* fCurrentMessage = nullptr;
	thread_id fThread = B_ERROR;
	// Set and read on the looper's own thread.
	bool fQuitting = false;
	// Messages taken from the port but not dispatched yet; read by IsMessageWaiting anywhere.
	std::atomic<size_t> fTaken{0};
};
