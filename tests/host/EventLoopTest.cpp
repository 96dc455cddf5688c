// The host's event loop: posted work in order, timers by deadline, descriptors, sources whose
// wants change at every turn, and signals, each on the loop's own thread.
#include <EventLoop.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using DeskbarHost::EventLoop;
using namespace std::chrono_literals;

constexpr auto kDeadline = 5s;

// What the loop's callbacks did, in order, and on which thread.
class Trace {
public:
	void Add(const std::string& step, std::thread::id expected)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fSteps.push_back(step);
		fOffThread = fOffThread || std::this_thread::get_id() != expected;
	}
	std::vector<std::string> Steps()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fSteps;
	}
	bool OffThread()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fOffThread;
	}

private:
	std::mutex fLock;
	std::vector<std::string> fSteps;
	bool fOffThread = false;
};

// Runs `work` on the loop's thread and waits for it.
void OnLoop(EventLoop& loop, const std::function<void()>& work)
{
	std::promise<void> done;
	ASSERT_TRUE(loop.Post([&] {
		work();
		done.set_value();
	}));
	ASSERT_EQ(done.get_future().wait_for(kDeadline), std::future_status::ready);
}

TEST(EventLoopTest, PostedWorkRunsInOrderAndStopRunsTheLastTaskAfterIt)
{
	EventLoop loop;
	ASSERT_TRUE(loop.IsValid());
	ASSERT_EQ(loop.Start(), B_OK);
	std::thread::id thread;
	OnLoop(loop, [&] { thread = std::this_thread::get_id(); });
	EXPECT_NE(thread, std::this_thread::get_id());

	Trace trace;
	for (int i = 0; i < 100; i++)
		ASSERT_TRUE(loop.Post([&, i] { trace.Add(std::to_string(i), thread); }));
	loop.Stop([&] { trace.Add("last", thread); });
	EXPECT_FALSE(loop.Post([] {})) << "work posted after Stop is refused";

	std::vector<std::string> want;
	for (int i = 0; i < 100; i++)
		want.push_back(std::to_string(i));
	want.push_back("last");
	EXPECT_EQ(trace.Steps(), want);
	EXPECT_FALSE(trace.OffThread());
}

TEST(EventLoopTest, TimersRunByDeadlineAndACancelledOneNever)
{
	EventLoop loop;
	ASSERT_EQ(loop.Start(), B_OK);
	Trace trace;
	std::promise<void> done;
	std::thread::id thread;
	OnLoop(loop, [&] {
		thread = std::this_thread::get_id();
		// Far enough apart that a loaded machine, which may wake the loop late, still runs the
		// timer made by the first one before the later one is due.
		loop.After(300000, [&] { trace.Add("300 ms", thread); });
		loop.After(10000, [&] {
			trace.Add("10 ms", thread);
			// A timer made by a timer runs in its own turn.
			loop.After(0, [&] { trace.Add("made by 10 ms", thread); });
		});
		EventLoop::Id cancelled = loop.After(20000, [&] { trace.Add("cancelled", thread); });
		loop.After(0, [&, cancelled] { loop.Cancel(cancelled); });
		loop.After(400000, [&] { done.set_value(); });
	});
	ASSERT_EQ(done.get_future().wait_for(kDeadline), std::future_status::ready);
	EXPECT_EQ(trace.Steps(), (std::vector<std::string>{"10 ms", "made by 10 ms", "300 ms"}));
	EXPECT_FALSE(trace.OffThread());
	loop.Stop();
}

TEST(EventLoopTest, DescriptorsAndSourcesRunWhenTheyAreReady)
{
	EventLoop loop;
	ASSERT_EQ(loop.Start(), B_OK);
	int fds[2];
	ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
	std::promise<std::string> read;
	std::promise<int> sourced;
	int turns = 0;
	EventLoop::Id watch = 0;
	EventLoop::Id source = 0;
	OnLoop(loop, [&] {
		watch = loop.Watch(fds[0], POLLIN, [&](short revents) {
			char buffer[16] = {};
			ssize_t got = ::read(fds[0], buffer, sizeof(buffer) - 1);
			// A watch may remove itself.
			loop.Cancel(watch);
			read.set_value((revents & POLLIN) != 0 && got > 0 ? buffer : "");
		});
		// Nothing to poll, only a deadline: the source runs when it has come.
		source = loop.AddSource(
		        [&] {
			        turns++;
			        return EventLoop::Poll{-1, 0, 20};
		        },
		        [&](short revents) {
			        loop.Cancel(source);
			        sourced.set_value(revents);
		        });
	});
	ASSERT_EQ(write(fds[1], "ready", 5), 5);
	std::future<std::string> text = read.get_future();
	ASSERT_EQ(text.wait_for(kDeadline), std::future_status::ready);
	EXPECT_EQ(text.get(), "ready");
	std::future<int> revents = sourced.get_future();
	ASSERT_EQ(revents.wait_for(kDeadline), std::future_status::ready);
	EXPECT_EQ(revents.get(), 0) << "run for its deadline, not for an event";
	loop.Stop();
	close(fds[0]);
	close(fds[1]);
}

// A bus connection's prepare processes what came in, and what it processed may set a timer: the
// wait that follows must end for that timer, though nothing else wakes the loop.
TEST(EventLoopTest, ATimerThatAPrepareSetsEndsTheWaitAfterIt)
{
	EventLoop loop;
	ASSERT_EQ(loop.Start(), B_OK);
	std::promise<void> fired;
	bool set = false;
	OnLoop(loop, [&] {
		loop.AddSource(
		        [&] {
			        if (!set) {
				        set = true;
				        loop.After(10000, [&] { fired.set_value(); });
			        }
			        return EventLoop::Poll{};
		        },
		        [](short) {});
	});
	EXPECT_EQ(fired.get_future().wait_for(kDeadline), std::future_status::ready);
	loop.Stop();
}

TEST(EventLoopTest, ASignalRunsItsTaskOnTheLoopsThread)
{
	EventLoop loop;
	ASSERT_EQ(loop.Start(), B_OK);
	std::promise<std::thread::id> caught;
	std::thread::id thread;
	OnLoop(loop, [&] {
		thread = std::this_thread::get_id();
		loop.WatchSignal(SIGUSR2, [&] { caught.set_value(std::this_thread::get_id()); });
	});
	ASSERT_EQ(kill(getpid(), SIGUSR2), 0);
	std::future<std::thread::id> on = caught.get_future();
	ASSERT_EQ(on.wait_for(kDeadline), std::future_status::ready);
	EXPECT_EQ(on.get(), thread);
	loop.Stop();
}

TEST(EventLoopTest, EachLoopHearsTheSignalsItWatchesAndNoOthers)
{
	// Two loops that each watch their own signals, as the session and a front end do: a signal
	// must wake the loop that watches it, never be swallowed by the other.
	EventLoop first, second;
	ASSERT_EQ(first.Start(), B_OK);
	ASSERT_EQ(second.Start(), B_OK);
	std::mutex lock;
	std::vector<std::pair<int, int>> heard;
	std::condition_variable changed;
	auto hear = [&](int loop, int signal) {
		std::lock_guard<std::mutex> guard(lock);
		heard.emplace_back(loop, signal);
		changed.notify_all();
	};
	OnLoop(first, [&] { first.WatchSignal(SIGUSR1, [&] { hear(1, SIGUSR1); }); });
	OnLoop(second, [&] {
		second.WatchSignal(SIGUSR2, [&] { hear(2, SIGUSR2); });
		second.WatchSignal(SIGWINCH, [&] { hear(2, SIGWINCH); });
	});
	const std::pair<int, int> sent[] = {{2, SIGWINCH}, {1, SIGUSR1}, {2, SIGUSR2}, {1, SIGUSR1}};
	for (const auto& [loop, signal] : sent) {
		SCOPED_TRACE(signal);
		size_t before;
		{
			std::lock_guard<std::mutex> guard(lock);
			before = heard.size();
		}
		ASSERT_EQ(kill(getpid(), signal), 0);
		std::unique_lock<std::mutex> guard(lock);
		ASSERT_TRUE(changed.wait_for(guard, kDeadline, [&] { return heard.size() > before; }));
		EXPECT_EQ(heard.back(), std::make_pair(loop, signal));
	}
	first.Stop();
	second.Stop();
}

TEST(EventLoopTest, RunOnTheCallersThreadEndsWithQuitFromAnother)
{
	EventLoop loop;
	bool ran = false;
	ASSERT_TRUE(loop.Post([&] { ran = true; }));
	std::thread quitter([&] { loop.Quit(); });
	loop.Run();
	quitter.join();
	EXPECT_TRUE(ran);
	EXPECT_FALSE(loop.Post([] {}));
}

} // namespace
