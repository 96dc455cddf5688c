// A bounded wait for a kernel kit thread to end, for tests that link the kernel kit.
#pragma once

#include <OS.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

// The thread's exit value once it has ended, or nothing when it still runs after `limit`. The
// wait runs on a detached helper, so that a thread that hangs fails the test instead of holding it.
inline std::optional<status_t> WaitForThreadExit(thread_id thread,
                                                 std::chrono::milliseconds limit = std::chrono::seconds(10))
{
	auto exit = std::make_shared<std::promise<status_t>>();
	std::future<status_t> ended = exit->get_future();
	std::thread([thread, exit] {
		status_t value = B_ERROR;
		wait_for_thread(thread, &value);
		exit->set_value(value);
	}).detach();
	if (ended.wait_for(limit) != std::future_status::ready)
		return std::nullopt;
	return ended.get();
}
