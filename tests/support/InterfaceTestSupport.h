// Helpers for tests of windows: every wait has a deadline, so a hang fails instead of stalling.
#pragma once

#include "HookRecorder.h"

#include <InterfaceHost.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace interface_test {

using namespace std::chrono_literals;
constexpr auto kDeadline = 5s;

// Filled on a window's thread, drained by the test.
template <typename T> class Mailbox {
public:
	void Put(T value)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fItems.push_back(std::move(value));
		fChanged.notify_all();
	}

	std::optional<T> Take(std::chrono::milliseconds timeout = kDeadline)
	{
		std::unique_lock<std::mutex> guard(fLock);
		if (!fChanged.wait_for(guard, timeout, [this] { return !fItems.empty(); }))
			return std::nullopt;
		T value = std::move(fItems.front());
		fItems.pop_front();
		return value;
	}

	size_t Size()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fItems.size();
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::deque<T> fItems;
};

// Records the host's window events while it lives.
class WindowEvents {
public:
	using Event = std::pair<InterfaceHost::window_id, InterfaceHost::WindowEvent>;

	explicit WindowEvents(std::chrono::milliseconds deadline = kDeadline) : fDeadline(deadline) {}

	bool WaitFor(InterfaceHost::window_id id, InterfaceHost::WindowEvent event)
	{
		return fSeen.WaitUntil(
		        [&](const std::vector<Event>& seen) {
			        return std::find(seen.begin(), seen.end(), Event(id, event)) != seen.end();
		        },
		        fDeadline);
	}

	// Waits until `condition` holds, checking after each event.
	bool WaitUntil(const std::function<bool()>& condition)
	{
		return fSeen.WaitUntil([&](const std::vector<Event>&) { return condition(); }, fDeadline);
	}

private:
	const std::chrono::milliseconds fDeadline;
	HookRecorder<InterfaceHost::WindowListenerHook, Event> fSeen{
	        InterfaceHost::WindowListeners(),
	        [](InterfaceHost::window_id id, InterfaceHost::WindowEvent event) { return Event(id, event); }};
};

// A round trip through the window's queue: whatever was queued before has been handled.
inline void Sync(BWindow* window)
{
	BMessenger messenger(window);
	BMessage ping('sync');
	BMessage reply;
	ASSERT_EQ(messenger.SendMessage(&ping, &reply, 5000000, 5000000), B_OK);
}

// Quits the window from the test's thread and waits until it is gone.
inline void Close(BWindow* window)
{
	if (window->Lock())
		window->Quit();
}

inline InterfaceHost::Pixels PixelsOf(BWindow* window)
{
	InterfaceHost::Pixels pixels;
	EXPECT_EQ(InterfaceHost::GetPixels(InterfaceHost::IdOf(window), &pixels), B_OK);
	return pixels;
}

// The shown windows with this title.
inline std::vector<InterfaceHost::WindowInfo> ShownWindowsTitled(const std::string& title)
{
	std::vector<InterfaceHost::WindowInfo> found;
	for (const InterfaceHost::WindowInfo& info : InterfaceHost::ShownWindows()) {
		if (info.title == title)
			found.push_back(info);
	}
	return found;
}

} // namespace interface_test

inline std::ostream& operator<<(std::ostream& out, const rgb_color& c)
{
	return out << "rgba(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha)
	           << ")";
}
