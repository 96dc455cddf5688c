/*
 * Exercises a running looper from outside: who holds its lock, what its queue accepts, how it
 * quits, and how handlers and replies work with it. A test sets the looper's hooks before Run,
 * since they are called on the looper's thread, and gets results back through promises or through
 * vectors it reads once the looper has signalled or ended. The loopers are made with new and not
 * deleted here, because quitting deletes them. Quit is called with the lock held, so a direct call
 * follows Lock or comes from inside a message hook.
 */
#include "TestLooper.h"

#include <AppDefs.h>
#include <Handler.h>
#include <Messenger.h>

#include <atomic>
#include <vector>

namespace {

TEST(LooperTest, LockIsRecursiveAndHeldWhileAMessageIsDispatched)
{
	auto* looper = new TestLooper();
	std::promise<bool> lockedInDispatch;
	looper->onMessage = [&](BMessage*) { lockedInDispatch.set_value(looper->IsLocked()); };
	ASSERT_GT(looper->Run(), 0);

	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->IsLocked());
	// IsLocked answers for the calling thread, so it is false here although the test thread holds
	// the lock. The timeout is in microseconds, so the attempt gives up after 1 ms.
	auto elsewhere = std::async(std::launch::async, [&] {
		return std::make_pair(looper->IsLocked(), looper->LockWithTimeout(1000));
	});
	ASSERT_TRUE(Ready(elsewhere));
	auto [lockedThere, timedLock] = elsewhere.get();
	EXPECT_FALSE(lockedThere);
	EXPECT_EQ(timedLock, B_TIMED_OUT);

	// While this thread holds the lock, the looper cannot dispatch.
	std::future<bool> dispatched = lockedInDispatch.get_future();
	EXPECT_EQ(looper->PostMessage('work'), B_OK);
	EXPECT_EQ(dispatched.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
	// Two Lock calls need two Unlock calls. This one leaves the lock held once, so the message
	// must still wait.
	looper->Unlock();
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(dispatched.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());
	ASSERT_TRUE(Ready(dispatched));
	EXPECT_TRUE(dispatched.get());

	QuitLooper(looper);
}

TEST(LooperTest, QuitRequestedDecidesWhetherTheLooperQuits)
{
	for (bool agree : {false, true}) {
		SCOPED_TRACE(agree ? "agrees" : "refuses");
		auto* looper = new TestLooper();
		int asked = 0;
		looper->onQuitRequested = [&] {
			asked++;
			return agree;
		};
		// Taken before Run, because the looper may already be deleted when the future is checked.
		std::shared_future<void> gone = looper->Gone();
		thread_id thread = looper->Run();
		BMessenger messenger(looper);

		BMessage reply;
		ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
		EXPECT_EQ(reply.what, B_REPLY);
		// Starts as the opposite of the expected answer, so a reply that leaves it unset fails the
		// check.
		bool result = !agree;
		EXPECT_EQ(reply.FindBool("result", &result), B_OK);
		EXPECT_EQ(result, agree);
		EXPECT_EQ(asked, 1);
		if (agree) {
			// The reply alone does not show that the looper is gone, so the thread's end is
			// awaited before the messenger is tested.
			ASSERT_TRUE(Ended(thread));
			EXPECT_FALSE(messenger.IsValid());
			EXPECT_EQ(messenger.SendMessage('more'), B_BAD_PORT_ID);
		} else {
			EXPECT_TRUE(messenger.IsValid());
			EXPECT_EQ(messenger.SendMessage('more', &reply), B_OK);
			QuitLooper(looper);
			EXPECT_TRUE(Ready(gone));
		}
	}
}

TEST(LooperTest, QuitFromAnotherThreadHandlesWhatWasQueuedAndReturnsWhenTheLooperIsGone)
{
	auto* looper = new TestLooper();
	std::vector<uint32> handled;
	looper->onMessage = [&](BMessage* message) { handled.push_back(message->what); };
	std::shared_future<void> gone = looper->Gone();
	looper->Run();
	// Holding the lock keeps both messages in the queue until Quit, which must then let the looper
	// handle them.
	ASSERT_TRUE(looper->Lock());
	looper->PostMessage('one ');
	looper->PostMessage('two ');
	looper->Quit();
	// A wait of zero seconds proves that the looper was gone when Quit returned. The looper's
	// thread can then no longer touch the vector read below.
	EXPECT_EQ(gone.wait_for(std::chrono::seconds(0)), std::future_status::ready);
	EXPECT_EQ(handled, (std::vector<uint32>{'one ', 'two '}));
}

TEST(LooperTest, QuitOnItsOwnThreadEndsAfterTheCurrentMessage)
{
	auto* looper = new TestLooper();
	std::vector<uint32> handled;
	looper->onMessage = [&](BMessage* message) {
		handled.push_back(message->what);
		if (message->what == 'stop') {
			// Queued behind the current message and never handled: on its own thread, the looper
			// stops as soon as this hook returns, without emptying the queue.
			looper->PostMessage('late');
			looper->Quit();
			handled.push_back('aftr'); // Quit on the own thread returns to the handler
		}
	};
	thread_id thread = looper->Run();
	looper->PostMessage('stop');
	ASSERT_TRUE(Ended(thread));
	EXPECT_EQ(handled, (std::vector<uint32>{'stop', 'aftr'}));
}

TEST(LooperTest, ALooperThatNeverRanIsDeletedByQuit)
{
	auto* looper = new TestLooper();
	std::shared_future<void> gone = looper->Gone();
	BMessenger messenger(looper);
	EXPECT_EQ(looper->Thread(), B_ERROR);
	EXPECT_EQ(looper->PostMessage('wait'), B_OK); // queued for a Run that never comes
	ASSERT_TRUE(looper->Lock());
	// With no thread to do it, the looper is deleted within this call, and the messenger must
	// notice that its target is gone.
	looper->Quit();
	EXPECT_EQ(gone.wait_for(std::chrono::seconds(0)), std::future_status::ready);
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_FALSE(messenger.LockTarget());
}

TEST(LooperTest, AFullQueueRefusesOrWaitsWithinItsTimeout)
{
	// Room for two messages, and no Run, so nothing empties the queue. The third send fails at
	// once with a timeout of 0, and after 1 ms with a timeout of 1000.
	auto* looper = new TestLooper("small", 2);
	BMessenger messenger(looper);
	BMessage message('fill');
	EXPECT_EQ(messenger.SendMessage(&message, nullptr, 0), B_OK);
	EXPECT_EQ(messenger.SendMessage(&message, nullptr, 0), B_OK);
	EXPECT_EQ(messenger.SendMessage(&message, nullptr, 0), B_WOULD_BLOCK);
	EXPECT_EQ(messenger.SendMessage(&message, nullptr, 1000), B_TIMED_OUT);
	looper->Lock();
	looper->Quit();
}

TEST(LooperTest, ALooperPostingToItsOwnFullQueueIsRefusedInsteadOfWaitingForItself)
{
	auto* looper = new TestLooper("one slot", 1);
	std::promise<std::pair<status_t, status_t>> posted;
	looper->onMessage = [&](BMessage* message) {
		// 'more' is dispatched later and must be ignored, since setting the promise a second time
		// would throw.
		if (message->what != 'self')
			return;
		// 'self' has left the queue by now, so its one slot takes 'more', and 'full' finds no
		// room. Waiting would never end, because only this thread empties the queue.
		status_t first = looper->PostMessage('more');
		posted.set_value({first, looper->PostMessage('full')});
	};
	looper->Run();
	ASSERT_EQ(looper->PostMessage('self'), B_OK);
	std::future<std::pair<status_t, status_t>> results = posted.get_future();
	ASSERT_TRUE(Ready(results));
	EXPECT_EQ(results.get(), std::make_pair(status_t(B_OK), status_t(B_WOULD_BLOCK)));
	QuitLooper(looper);
}

// Reports the first message it keeps through a promise, which can be set only once, so a test may
// send it just one message other than 'pass'. 'pass' goes to the base class, which hands it on to
// the next handler.
class RecordingHandler : public BHandler {
public:
	explicit RecordingHandler(const char* name = "recorder") : BHandler(name) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'pass') {
			BHandler::MessageReceived(message);
			return;
		}
		received.set_value(message->what);
	}
	std::promise<uint32> received;
};

TEST(LooperTest, HandlersJoinAndLeaveALooper)
{
	auto* looper = new TestLooper();
	std::vector<uint32> atLooper;
	std::promise<void> looperDone;
	looper->onMessage = [&](BMessage* message) {
		atLooper.push_back(message->what);
		if (atLooper.size() == 2)
			looperDone.set_value();
	};
	looper->Run();
	RecordingHandler handler;

	// The lock is held until the three messages are posted, so the handler list cannot change and
	// nothing is dispatched in between.
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->CountHandlers(), 1);
	looper->AddHandler(&handler);
	EXPECT_EQ(looper->CountHandlers(), 2);
	EXPECT_EQ(handler.Looper(), looper);
	// The looper is a handler too and takes index 0, so the first one added gets index 1.
	EXPECT_EQ(looper->IndexOf(&handler), 1);
	EXPECT_EQ(handler.NextHandler(), looper);
	EXPECT_EQ(looper->PostMessage('for '), B_OK);
	BMessage message('hndl');
	EXPECT_EQ(looper->PostMessage(&message, &handler), B_OK);
	BMessage passed('pass');
	EXPECT_EQ(looper->PostMessage(&passed, &handler), B_OK);
	looper->Unlock();

	std::future<uint32> atHandler = handler.received.get_future();
	ASSERT_TRUE(Ready(atHandler));
	EXPECT_EQ(atHandler.get(), 'hndl');
	// 'for ' reached the looper; 'pass' went on from the handler to its next handler, the looper.
	std::future<void> looperGot = looperDone.get_future();
	ASSERT_TRUE(Ready(looperGot));
	EXPECT_EQ(atLooper, (std::vector<uint32>{'for ', 'pass'}));

	ASSERT_TRUE(looper->Lock());
	EXPECT_FALSE(looper->RemoveHandler(looper));
	EXPECT_TRUE(looper->RemoveHandler(&handler));
	EXPECT_FALSE(looper->RemoveHandler(&handler));
	EXPECT_EQ(handler.Looper(), nullptr);
	// Once removed, the handler no longer belongs to this looper, so a message addressed to it is
	// refused when posted.
	EXPECT_EQ(looper->PostMessage(&message, &handler), B_MISMATCHED_VALUES);
	looper->Quit();
}

TEST(LooperTest, AHandlerDeletedWhileItsLooperRunsLeavesIt)
{
	auto* looper = new TestLooper();
	looper->Run();
	auto* handler = new RecordingHandler();
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(handler);
	// The handler's destructor takes it off the looper's list. The lock keeps the looper from
	// dispatching meanwhile.
	delete handler;
	EXPECT_EQ(looper->CountHandlers(), 1);
	looper->Quit();
}

TEST(LooperTest, ADetachedMessageIsAnsweredWhenItsNewOwnerReplies)
{
	auto* looper = new TestLooper();
	std::promise<BMessage*> detached;
	looper->onMessage = [&](BMessage* message) {
		EXPECT_EQ(looper->CurrentMessage(), message);
		EXPECT_TRUE(message->WasDelivered());
		// Detaching passes ownership to the test, which deletes the message at the end, and puts
		// off the reply the sender waits for.
		detached.set_value(looper->DetachCurrentMessage());
		EXPECT_EQ(looper->CurrentMessage(), nullptr);
	};
	looper->Run();
	BMessenger messenger(looper);

	// The send blocks until a reply comes, so it needs a thread of its own while the test holds
	// the message.
	auto sender = std::async(std::launch::async, [&] {
		BMessage reply;
		status_t status = messenger.SendMessage('hold', &reply);
		return std::make_pair(status, reply.what);
	});
	std::future<BMessage*> held = detached.get_future();
	ASSERT_TRUE(Ready(held));
	BMessage* message = held.get();
	// The dispatch is over, but the sender waits for the message's new owner.
	EXPECT_EQ(sender.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
	EXPECT_TRUE(message->IsSourceWaiting());
	EXPECT_EQ(message->SendReply('done'), B_OK);
	// A message can be answered once only, so the sender gets 'done'.
	EXPECT_EQ(message->SendReply('agan'), B_DUPLICATE_REPLY);
	ASSERT_TRUE(Ready(sender));
	auto [status, what] = sender.get();
	EXPECT_EQ(status, B_OK);
	EXPECT_EQ(what, 'done');
	delete message;
	QuitLooper(looper);
}

TEST(LooperTest, ArchivedHandlerKeepsItsName)
{
	BHandler handler("keeper");
	BMessage archive;
	ASSERT_EQ(handler.Archive(&archive), B_OK);
	EXPECT_TRUE(validate_instantiation(&archive, "BHandler"));
	EXPECT_FALSE(validate_instantiation(&archive, "BView"));
	BArchivable* rebuilt = BHandler::Instantiate(&archive);
	ASSERT_NE(rebuilt, nullptr);
	auto* copy = dynamic_cast<BHandler*>(rebuilt);
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy->Name(), "keeper");
	// The rebuilt handler is a new object with its own token; only what was archived, such as the
	// name, is carried over. The caller owns it.
	EXPECT_NE(copy->Token(), handler.Token());
	delete rebuilt;
	BMessage other;
	other.AddString("class", "Something");
	EXPECT_EQ(BHandler::Instantiate(&other), nullptr);
}

} // namespace
