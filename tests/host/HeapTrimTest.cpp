// The host gives its heap's free pages back once, after a quiet spell, however many threads say
// that something happened, and never while something keeps happening.
#include <HeapTrim.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Eventually.h"

namespace {

using DeskbarHost::EventLoop;
using DeskbarHost::HeapTrim;
using namespace std::chrono_literals;

TEST(HeapTrimTest, ManyThreadsTouchingGiveOneTrimAfterTheQuiet)
{
	EventLoop loop;
	ASSERT_EQ(loop.Start(), B_OK);
	{
		HeapTrim trim(loop, 100000);
		std::vector<std::thread> threads;
		for (int t = 0; t < 8; t++) {
			threads.emplace_back([&trim] {
				for (int i = 0; i < 1000; i++)
					trim.Touch();
			});
		}
		for (std::thread& thread : threads)
			thread.join();
		EXPECT_TRUE(Eventually([&] { return trim.Trims() == 1; }, 10s));
		// Without a touch, nothing more.
		std::this_thread::sleep_for(300ms);
		EXPECT_EQ(trim.Trims(), 1);
		// A touch later starts the wait again.
		trim.Touch();
		EXPECT_TRUE(Eventually([&] { return trim.Trims() == 2; }, 10s));
		loop.Stop();
	}
}

TEST(HeapTrimTest, TheTrimNeverComesBeforeTheQuietAfterTheLastTouch)
{
	constexpr bigtime_t kQuiet = 200000;
	EventLoop loop;
	ASSERT_EQ(loop.Start(), B_OK);
	{
		HeapTrim trim(loop, kQuiet);
		std::atomic<bigtime_t> lastTouch{0};
		std::atomic<bigtime_t> trimmedAt{0};
		std::atomic<bool> stop{false};
		std::thread watcher([&] {
			while (!stop && trim.Trims() == 0)
				std::this_thread::sleep_for(1ms);
			trimmedAt = system_time();
		});
		// Touches closer together than the quiet, for a while: the trim waits for the last.
		for (int i = 0; i < 20; i++) {
			lastTouch = system_time();
			trim.Touch();
			std::this_thread::sleep_for(20ms);
		}
		bool trimmed = Eventually([&] { return trim.Trims() == 1; }, 10s);
		stop = true;
		watcher.join();
		ASSERT_TRUE(trimmed);
		EXPECT_GE(trimmedAt.load() - lastTouch.load(), kQuiet);
		loop.Stop();
	}
}

} // namespace
