/*
 * Sends messages to loopers that mostly run in their own threads, and checks the status, reply and
 * validity the sender sees when the target answers, stays silent, is too slow, or has gone. A
 * looper's behaviour is a lambda set before Run(), as the looper's thread calls it. Promises and
 * futures put the two threads in order, with bounded waits on them. The loopers are made with new
 * because quitting destroys them, and the lambdas refer to the test's locals, so a looper has to
 * quit before its test returns.
 */
#include "TestLooper.h"

#include <AppDefs.h>
#include <Handler.h>
#include <Messenger.h>

#include <atomic>
#include <vector>

namespace {

TEST(MessengerTest, ASynchronousSendIsAnsweredForAHandlerThatSaysNothing)
{
	auto* looper = new TestLooper();
	looper->onMessage = [&](BMessage* message) {
		EXPECT_TRUE(message->IsSourceWaiting());
		if (message->what == 'ask ') {
			BMessage answer('ansr');
			answer.AddInt32("value", 7);
			EXPECT_EQ(message->SendReply(&answer), B_OK);
			EXPECT_FALSE(message->IsSourceWaiting());
			// The first reply used up the sender's wait, so a second one is refused and not
			// delivered.
			EXPECT_EQ(message->SendReply(&answer), B_DUPLICATE_REPLY);
		}
	};
	looper->Run();
	BMessenger messenger(looper);

	BMessage notification('mQRW');
	notification.AddString("name", "Item");
	// Filled in beforehand, to show that the send replaces the whole message and does not add to
	// it.
	BMessage reply('old ');
	reply.AddInt32("stale", 1);
	ASSERT_EQ(messenger.SendMessage(&notification, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT), B_OK);
	// The lambda returns without replying to 'mQRW'. The sender still gets B_NO_REPLY, otherwise
	// the infinite timeouts would keep it here for good.
	EXPECT_EQ(reply.what, B_NO_REPLY);
	EXPECT_TRUE(reply.IsEmpty());
	EXPECT_TRUE(reply.IsReply());

	ASSERT_EQ(messenger.SendMessage('ask ', &reply), B_OK);
	EXPECT_EQ(reply.what, 'ansr');
	int32 value = 0;
	EXPECT_EQ(reply.FindInt32("value", &value), B_OK);
	EXPECT_EQ(value, 7);
	QuitLooper(looper);
}

TEST(MessengerTest, SynchronousSendsFromManyThreadsEachGetTheirOwnAnswer)
{
	auto* looper = new TestLooper();
	// Incremented in the looper's thread and read in the test's, hence atomic.
	std::atomic<int> handled{0};
	// Even numbers are answered with their double; odd ones get the platform's answer.
	looper->onMessage = [&](BMessage* message) {
		handled++;
		int32 n = 0;
		message->FindInt32("n", &n);
		if (n % 2 == 0) {
			BMessage answer('dbl ');
			answer.AddInt32("n", n * 2);
			message->SendReply(&answer);
		}
	};
	looper->Run();
	BMessenger messenger(looper);

	constexpr int kThreads = 8;
	constexpr int kSends = 50;
	std::vector<std::future<int>> senders;
	for (int t = 0; t < kThreads; t++) {
		// The messenger and t are captured by value: t changes with the next turn of the loop
		// while this thread may still be running.
		senders.push_back(std::async(std::launch::async, [messenger, t] {
			int wrong = 0;
			for (int i = 0; i < kSends; i++) {
				// Unique across the threads, as i stays below 1000. Thread 3 with i = 4 sends 3004
				// and must get 6008, so an answer that went to another sender shows up as a wrong
				// number.
				int32 n = t * 1000 + i;
				BMessage message('calc');
				message.AddInt32("n", n);
				BMessage reply;
				if (messenger.SendMessage(&message, &reply) != B_OK) {
					wrong++;
					continue;
				}
				int32 got = -1;
				if (n % 2 == 0)
					wrong += reply.what != 'dbl ' || reply.FindInt32("n", &got) != B_OK || got != n * 2;
				else
					wrong += reply.what != B_NO_REPLY;
			}
			return wrong;
		}));
	}
	for (auto& sender : senders) {
		ASSERT_TRUE(Ready(sender));
		EXPECT_EQ(sender.get(), 0);
	}
	// A send returns only after its message was handled, so with the senders finished the count is
	// complete: 8 * 50 = 400.
	EXPECT_EQ(handled, kThreads * kSends);
	QuitLooper(looper);
}

TEST(MessengerTest, SendsToALooperThatHasGoneFailAtOnce)
{
	auto* looper = new TestLooper();
	thread_id thread = looper->Run();
	auto* handler = new BHandler("in the looper");
	// The looper is already running, so its list of handlers may be changed only under its lock.
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(handler);
	looper->Unlock();
	BMessenger toLooper(looper);
	BMessenger toHandler(handler);
	// onQuitRequested is not set, so the looper agrees to quit.
	toLooper.SendMessage(B_QUIT_REQUESTED);
	// The messengers are tested only after the thread has ended, when the looper is sure to be
	// gone.
	ASSERT_TRUE(Ended(thread));
	EXPECT_EQ(handler->Looper(), nullptr); // the looper forgot it but did not delete it
	delete handler;

	BMessenger invalid;
	for (const BMessenger* messenger : {&toLooper, &toHandler, &invalid}) {
		EXPECT_FALSE(messenger->IsValid());
		EXPECT_EQ(messenger->SendMessage('ping'), B_BAD_PORT_ID);
		BMessage reply;
		EXPECT_EQ(messenger->SendMessage('ping', &reply), B_BAD_PORT_ID);
		EXPECT_FALSE(messenger->LockTarget());
		// Only a non-null starting value, not followed: it shows that Target() writes null.
		BLooper* target = looper;
		EXPECT_EQ(messenger->Target(&target), nullptr);
		EXPECT_EQ(target, nullptr);
	}
}

TEST(MessengerTest, SendsToAHandlerThatLeftALiveLooperFail)
{
	auto* looper = new TestLooper();
	looper->Run();
	auto* deleted = new BHandler("deleted");
	BHandler removed("removed");
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(deleted);
	looper->AddHandler(&removed);
	looper->Unlock();
	BMessenger toDeleted(deleted);
	BMessenger toRemoved(&removed);
	ASSERT_TRUE(looper->Lock());
	// Deleting a handler takes it out of its looper, so this needs the lock just as
	// RemoveHandler() does.
	delete deleted;
	looper->RemoveHandler(&removed);
	looper->Unlock();

	for (const BMessenger* messenger : {&toDeleted, &toRemoved}) {
		EXPECT_FALSE(messenger->IsValid());
		// The looper still lives, so the error names the handler and not the port.
		EXPECT_EQ(messenger->SendMessage('ping'), B_BAD_HANDLER);
		BMessage reply;
		EXPECT_EQ(messenger->SendMessage('ping', &reply), B_BAD_HANDLER);
	}
	QuitLooper(looper);
}

TEST(MessengerTest, ALooperThatQuitsWhileASenderWaitsFailsTheSend)
{
	auto* looper = new TestLooper();
	std::promise<void> started;
	std::promise<void> release;
	std::shared_future<void> released = release.get_future().share();
	looper->onMessage = [&](BMessage* message) {
		if (message->what != 'blok')
			return;
		// Hold the looper until the second send is queued behind this message, then quit.
		started.set_value();
		// Bounded, so that a failed assertion before the release cannot hold the looper's thread
		// forever.
		released.wait_for(kDeadline);
		looper->Quit();
	};
	thread_id thread = looper->Run();
	BMessenger messenger(looper);
	ASSERT_EQ(messenger.SendMessage('blok'), B_OK);
	// This send blocks until it is answered or fails, so it needs a thread of its own.
	auto waiting = std::async(std::launch::async, [messenger] {
		BMessage reply;
		return messenger.SendMessage('wait', &reply);
	});
	// Once 'blok' is being handled, only 'wait' can be in the queue.
	std::future<void> busy = started.get_future();
	ASSERT_TRUE(Ready(busy));
	ASSERT_TRUE(Eventually([&] { return looper->IsMessageWaiting(); }));
	release.set_value();
	ASSERT_TRUE(Ready(waiting));
	// 'wait' was queued but not handled. Its sender must learn that the looper went away instead
	// of waiting on.
	EXPECT_EQ(waiting.get(), B_BAD_PORT_ID);
	EXPECT_TRUE(Ended(thread));
}

TEST(MessengerTest, AHandlerDeletedWhileASenderWaitsFailsTheSend)
{
	auto* looper = new TestLooper();
	auto* handler = new BHandler("goes while asked");
	std::promise<void> started;
	std::promise<void> release;
	std::shared_future<void> released = release.get_future().share();
	looper->onMessage = [&](BMessage* message) {
		if (message->what != 'blok')
			return;
		// The send to the handler is queued behind this message; the handler goes before it.
		started.set_value();
		released.wait_for(kDeadline);
		looper->RemoveHandler(handler);
		delete handler;
	};
	// A looper is locked by the thread that made it until Run(), so no Lock() is needed here.
	looper->AddHandler(handler);
	looper->Run();
	// Made while the handler exists, since 'blok' will delete it.
	BMessenger toHandler(handler);
	ASSERT_EQ(BMessenger(looper).SendMessage('blok'), B_OK);
	std::future<void> busy = started.get_future();
	// 'blok' must have left the queue before the next send, or IsMessageWaiting() could be true
	// because of it.
	ASSERT_TRUE(Ready(busy));
	auto waiting = std::async(std::launch::async, [toHandler] {
		BMessage reply;
		return toHandler.SendMessage('ask ', &reply);
	});
	ASSERT_TRUE(Eventually([&] { return looper->IsMessageWaiting(); }));
	release.set_value();
	ASSERT_TRUE(Ready(waiting));
	// The handler was valid when the message was sent and gone when its turn came; the failure
	// still reaches the sender.
	EXPECT_EQ(waiting.get(), B_BAD_HANDLER);
	EXPECT_TRUE(BMessenger(looper).IsValid());
	QuitLooper(looper);
}

TEST(MessengerTest, ASynchronousSendThatCouldNeverBeAnsweredFailsAtOnce)
{
	auto* looper = new TestLooper();
	std::promise<status_t> fromOwnThread;
	looper->onMessage = [&](BMessage* message) {
		if (message->what == 'self') {
			BMessage reply;
			// The looper's thread would be waiting for an answer that only it could give.
			fromOwnThread.set_value(BMessenger(looper).SendMessage('echo', &reply));
		}
	};
	looper->Run();
	BMessenger messenger(looper);
	messenger.SendMessage('self');
	std::future<status_t> own = fromOwnThread.get_future();
	ASSERT_TRUE(Ready(own));
	EXPECT_EQ(own.get(), B_MESSAGE_TO_SELF);

	// The same deadlock from outside: while this thread holds the lock, the looper cannot dispatch
	// the message.
	ASSERT_TRUE(looper->Lock());
	BMessage reply;
	EXPECT_EQ(messenger.SendMessage('echo', &reply), B_MESSAGE_TO_SELF);
	looper->Unlock();
	QuitLooper(looper);
}

TEST(MessengerTest, AReplyThatComesTooLateFindsNobodyWaiting)
{
	auto* looper = new TestLooper();
	std::promise<void> release;
	std::shared_future<void> released = release.get_future().share();
	std::promise<status_t> lateReply;
	looper->onMessage = [&](BMessage* message) {
		released.wait_for(kDeadline);
		EXPECT_FALSE(message->IsSourceWaiting());
		lateReply.set_value(message->SendReply('late'));
	};
	looper->Run();
	BMessenger messenger(looper);
	BMessage slow('slow');
	BMessage reply;
	// The reply timeout is 1000 microseconds, and the looper is held until the release below, so
	// the send has to time out.
	EXPECT_EQ(messenger.SendMessage(&slow, &reply, B_INFINITE_TIMEOUT, 1000), B_TIMED_OUT);
	release.set_value();
	std::future<status_t> late = lateReply.get_future();
	ASSERT_TRUE(Ready(late));
	EXPECT_EQ(late.get(), B_BAD_PORT_ID);
	QuitLooper(looper);
}

TEST(MessengerTest, AsynchronousRepliesReachTheNamedHandler)
{
	auto* asker = new TestLooper("asker");
	auto* answerer = new TestLooper("answerer");
	std::promise<std::pair<uint32, bool>> replyArrived;
	asker->onMessage = [&](BMessage* message) {
		replyArrived.set_value({message->what, message->IsReply()});
	};
	answerer->onMessage = [&](BMessage* message) {
		// Nobody blocks on this send, although it names a handler for the reply.
		EXPECT_FALSE(message->IsSourceWaiting());
		message->SendReply('pong');
	};
	asker->Run();
	answerer->Run();

	EXPECT_EQ(BMessenger(answerer).SendMessage('ping', asker), B_OK);
	std::future<std::pair<uint32, bool>> arrived = replyArrived.get_future();
	ASSERT_TRUE(Ready(arrived));
	// A multi-character constant is an int; the cast gives the pair the same type as the
	// promise's.
	EXPECT_EQ(arrived.get(), std::make_pair(uint32('pong'), true));
	QuitLooper(asker);
	QuitLooper(answerer);
}

TEST(MessengerTest, MessengerTargetsAreCheckedWhenMade)
{
	auto* looper = new TestLooper();
	auto* other = new TestLooper("other");
	BHandler loose("loose");
	BHandler inOther("in other");
	other->AddHandler(&inOther);

	struct Case {
		const char* label;
		const BHandler* handler;
		const BLooper* looper;
		status_t want;
	};
	const Case cases[] = {
	        {"nothing", nullptr, nullptr, B_BAD_VALUE},
	        {"handler without a looper", &loose, nullptr, B_BAD_VALUE},
	        {"handler of another looper", &inOther, looper, B_MISMATCHED_VALUES},
	        {"the looper itself", looper, nullptr, B_OK},
	        {"the looper's preferred handler", nullptr, looper, B_OK},
	        {"a handler in its looper", &inOther, other, B_OK},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		// Not a status that any case wants, so a constructor that left it unwritten would fail the
		// test.
		status_t result = 1;
		BMessenger messenger(c.handler, c.looper, &result);
		EXPECT_EQ(result, c.want);
		EXPECT_EQ(messenger.IsValid(), c.want == B_OK);
	}
	EXPECT_TRUE(BMessenger(nullptr, looper) == BMessenger(nullptr, looper));
	// Naming the looper as handler differs from naming none, which means the preferred handler.
	EXPECT_TRUE(BMessenger(looper) != BMessenger(nullptr, looper));
	// inOther is on the stack, so it leaves before its looper is destroyed. Neither looper was
	// run, so this thread still holds the locks that Quit() needs.
	other->RemoveHandler(&inOther);
	other->Quit();
	looper->Quit();
}

TEST(MessengerTest, APreferredHandlerReceivesMessagesThatNameNoHandler)
{
	auto* looper = new TestLooper();
	std::promise<uint32> atLooper;
	looper->onMessage = [&](BMessage* message) { atLooper.set_value(message->what); };
	struct Preferred : BHandler {
		std::promise<uint32> got;
		void MessageReceived(BMessage* message) override { got.set_value(message->what); }
	} preferred;
	looper->AddHandler(&preferred);
	looper->Run();
	// Made before there is a preferred handler. The target is looked up for each message, so the
	// same messenger reaches the looper first and the handler later.
	BMessenger toPreferred(nullptr, looper);

	EXPECT_EQ(toPreferred.SendMessage('frst'), B_OK);
	std::future<uint32> first = atLooper.get_future();
	ASSERT_TRUE(Ready(first));
	EXPECT_EQ(first.get(), 'frst');

	ASSERT_TRUE(looper->Lock());
	looper->SetPreferredHandler(&preferred);
	looper->Unlock();
	EXPECT_EQ(toPreferred.SendMessage('scnd'), B_OK);
	std::future<uint32> second = preferred.got.get_future();
	ASSERT_TRUE(Ready(second));
	EXPECT_EQ(second.get(), 'scnd');

	ASSERT_TRUE(looper->Lock());
	// Removal also clears the preferred handler, and it must come before the handler goes out of
	// scope. The lock is kept for Quit().
	looper->RemoveHandler(&preferred);
	EXPECT_EQ(looper->PreferredHandler(), nullptr);
	looper->Quit();
}

} // namespace
