// The seam type by which a host plugs into the platform: which function answers, in what order
// every function hears a call, and that removing one waits for its calls in flight.
#include <HostHook.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 5s;

TEST(HostHookTest, TheLastInstalledAnswersUntilItIsRemoved)
{
	HostHook<int(int)> hook;
	EXPECT_FALSE(hook.CallLast(1).has_value());
	EXPECT_EQ(hook.Install(nullptr), 0);

	const int32 host = hook.Install([](int x) { return x + 100; });
	const int32 test = hook.Install([](int x) { return x + 200; });
	EXPECT_NE(host, 0);
	EXPECT_NE(test, 0);
	EXPECT_NE(host, test);
	EXPECT_EQ(hook.CallLast(1), 201);

	// Removing the one below leaves the last one answering; removing that gives the call back.
	hook.Remove(host);
	EXPECT_EQ(hook.CallLast(2), 202);
	hook.Install([](int x) { return x + 300; });
	hook.Remove(test);
	EXPECT_EQ(hook.CallLast(3), 303);

	// Tokens that name nothing change nothing.
	hook.Remove(0);
	hook.Remove(test);
	hook.Remove(-7);
	EXPECT_EQ(hook.CallLast(4), 304);
}

TEST(HostHookTest, EveryInstalledFunctionHearsACallOldestFirst)
{
	HostHook<void(const char*)> hook;
	std::vector<std::string> heard;
	EXPECT_FALSE(hook.CallLast("nobody"));

	const int32 first = hook.Install([&](const char* what) { heard.push_back(std::string("1 ") + what); });
	{
		HostHook<void(const char*)>::Scoped second(
		        hook, [&](const char* what) { heard.push_back(std::string("2 ") + what); });
		hook.CallEach("each");
		EXPECT_TRUE(hook.CallLast("last"));
	}
	hook.CallEach("after");
	hook.Remove(first);
	hook.CallEach("none");
	EXPECT_EQ(heard, (std::vector<std::string>{"1 each", "2 each", "2 last", "1 after"}));
}

// A function may call back into its own seam, even install and remove others.
TEST(HostHookTest, AFunctionMayUseItsSeam)
{
	HostHook<int()> hook;
	hook.Install([&] {
		int32 inner = hook.Install([] { return 2; });
		int answer = hook.CallLast().value_or(-1);
		hook.Remove(inner);
		return answer * 10;
	});
	EXPECT_EQ(hook.CallLast(), 20);
}

// Removing a function while another thread runs it returns only once that call has ended, and
// later calls no longer reach it.
TEST(HostHookTest, RemovingWaitsForTheCallInFlight)
{
	struct Case {
		const char* name;
		bool each;
	};
	const Case cases[] = {{"last", false}, {"each", true}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		HostHook<void()> hook;
		std::promise<void> entered;
		std::promise<void> release;
		std::shared_future<void> released = release.get_future().share();
		std::atomic<bool> running{false};
		std::atomic<int> calls{0};
		const int32 token = hook.Install([&] {
			running = true;
			calls++;
			entered.set_value();
			released.wait_for(kDeadline);
			running = false;
		});

		std::thread caller([&] { c.each ? hook.CallEach() : (void)hook.CallLast(); });
		ASSERT_EQ(entered.get_future().wait_for(kDeadline), std::future_status::ready);

		std::promise<void> removedPromise;
		std::future<void> removed = removedPromise.get_future();
		std::thread remover([&] {
			hook.Remove(token);
			EXPECT_FALSE(running);
			removedPromise.set_value();
		});
		// The call is still running, so the removal must still be waiting. The grace it is
		// given only lets a removal that does not wait show itself; a sound one passes anyway.
		EXPECT_EQ(removed.wait_for(50ms), std::future_status::timeout);
		release.set_value();
		EXPECT_EQ(removed.wait_for(kDeadline), std::future_status::ready);
		caller.join();
		remover.join();

		hook.CallEach();
		EXPECT_FALSE(hook.CallLast());
		EXPECT_EQ(calls, 1);
	}
}

} // namespace
