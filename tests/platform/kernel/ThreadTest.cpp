/*
 * Follows kernel-style threads from spawn through resume to wait, and checks the error for each
 * call made at the wrong stage or with bad arguments. Thread functions get a pointer to an object
 * on the test's stack, so a test must wait for its thread before it returns. Promises and futures,
 * with time limits, let the test and the thread signal each other.
 */
#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

struct Probe {
	std::atomic<bool> ran{false};
	std::promise<thread_id> self;
};

int32 RecordRun(void* data)
{
	auto* probe = static_cast<Probe*>(data);
	// Set before the promise, so a test that has seen the future become ready also sees this flag.
	probe->ran = true;
	probe->self.set_value(find_thread(nullptr));
	return 42;
}

TEST(ThreadTest, SpawnedThreadWaitsForResumeAndHandsOutItsExitValue)
{
	Probe probe;
	std::future<thread_id> self = probe.self.get_future();
	thread_id thread = spawn_thread(RecordRun, "probe", B_NORMAL_PRIORITY, &probe);
	ASSERT_GT(thread, 0);
	// Suspended until resumed: give it every chance to run early, then look.
	EXPECT_EQ(self.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
	EXPECT_FALSE(probe.ran);

	EXPECT_EQ(resume_thread(thread), B_OK);
	ASSERT_EQ(self.wait_for(std::chrono::seconds(10)), std::future_status::ready);
	EXPECT_EQ(self.get(), thread);
	status_t exitValue = 0;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 42);
	// Waiting used up the id: the thread can no longer be resumed.
	EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_ID);
}

int32 Idle(void*)
{
	return 0;
}

// Runs until the test lets it end, so that it is still running when the test looks at it.
int32 WaitAtGate(void* data)
{
	// The time limit lets the thread end even if the test stops early and never opens the gate.
	static_cast<std::shared_future<void>*>(data)->wait_for(std::chrono::seconds(10));
	return 0;
}

TEST(ThreadTest, FullNameAndPriorityStayReadable)
{
	const char* name = "Checking Wendra for updates..";
	std::promise<void> open;
	std::shared_future<void> gate = open.get_future().share();
	thread_id thread = spawn_thread(WaitAtGate, name, B_NORMAL_PRIORITY, &gate);
	ASSERT_GT(thread, 0);
	char buffer[B_OS_NAME_LENGTH];
	EXPECT_EQ(get_thread_name(thread, buffer, sizeof(buffer)), B_OK);
	EXPECT_STREQ(buffer, name);
	char small[6];
	EXPECT_EQ(get_thread_name(thread, small, sizeof(small)), B_OK);
	// Six bytes hold five letters and the closing zero; cutting the name short still counts as
	// success.
	EXPECT_STREQ(small, "Check");
	EXPECT_EQ(get_thread_priority(thread), B_NORMAL_PRIORITY);
	EXPECT_EQ(B_NORMAL_PRIORITY, 10);
	EXPECT_EQ(find_thread(name), thread);

	EXPECT_EQ(resume_thread(thread), B_OK);
	// The error tells the stages apart: a thread already running has a bad state, one that has
	// ended has a bad id.
	EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_STATE);
	open.set_value();
	EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
	EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_ID);
	EXPECT_EQ(find_thread(name), B_NAME_NOT_FOUND);
}

TEST(ThreadTest, UnknownThreadsAndBadArguments)
{
	EXPECT_EQ(spawn_thread(nullptr, "none", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
	EXPECT_EQ(resume_thread(-5), B_BAD_THREAD_ID);
	EXPECT_EQ(wait_for_thread(999999, nullptr), B_BAD_THREAD_ID);
	char buffer[8];
	EXPECT_EQ(get_thread_name(999999, buffer, sizeof(buffer)), B_BAD_THREAD_ID);
	// The null buffer is reported ahead of the unknown id.
	EXPECT_EQ(get_thread_name(999999, nullptr, 0), B_BAD_VALUE);
}

TEST(ThreadTest, ThreadsStartedElsewhereGetIdsOfTheirOwn)
{
	thread_id mine = find_thread(nullptr);
	EXPECT_GT(mine, 0);
	EXPECT_EQ(find_thread(nullptr), mine);
	thread_id other = 0;
	// join makes it valid to read the id that the other thread wrote.
	std::thread([&] { other = find_thread(nullptr); }).join();
	EXPECT_GT(other, 0);
	EXPECT_NE(other, mine);
	thread_id spawned = spawn_thread(Idle, "after", B_NORMAL_PRIORITY, nullptr);
	EXPECT_NE(spawned, mine);
	EXPECT_NE(spawned, other);
	resume_thread(spawned);
	wait_for_thread(spawned, nullptr);
}

TEST(ThreadTest, SystemTimeMovesWithSnooze)
{
	bigtime_t before = system_time();
	EXPECT_EQ(snooze(2000), B_OK);
	EXPECT_GE(system_time() - before, 2000);
}

} // namespace
