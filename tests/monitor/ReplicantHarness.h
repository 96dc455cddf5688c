// What the replicant tests stand in for besides the settings folder, the feed's site and the
// window events (tests/support has those): the sound sink, the browser, the menu tracker and the
// Deskbar host. Each helper installs itself for its lifetime and puts back what was there, and
// every wait carries a deadline, so a hang fails the test instead of stalling the run.
#pragma once

#include "Eventually.h"
#include "HookRecorder.h"
#include "InterfaceTestSupport.h"
#include "TestFolders.h"

#include <DeskbarProtocol.h>
#include <DeskbarSocket.h>
#include <InterfaceHost.h>
#include <Message.h>
#include <OS.h>
#include <RosterHost.h>

#include <BeepSink.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace replicant_test {

using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;
constexpr bigtime_t kDeadlineMicros = 10000000;

// A feed reply whose records, in the reply's order, carry these names and URLs; each name
// arrives at the view as "<name> - 1.0".
inline std::string FeedReply(const std::vector<std::pair<std::string, std::string>>& records)
{
	std::string reply = "HTTP/1.1 200 OK\n\n";
	for (const auto& [name, url] : records)
		reply += "%%\n" + name + "\n1.0\n" + url + "\n";
	return reply + "%%\n";
}

// The item name a record of FeedReply arrives under.
inline std::string ItemName(const std::string& recordName)
{
	return recordName + " - 1.0";
}

// True once no feed check runs any more, within the deadline.
inline bool NoCheckRuns()
{
	return Eventually([] { return find_thread("Checking Wendra for updates..") < 0; });
}

// Records what system_beep plays.
struct BeepRecorder : HookRecorder<set_system_beep_sink, std::string> {
	BeepRecorder() : HookRecorder([](const char* name) { return name; }) {}
};

// Stands in for the user's browser: records each URL with a copy of the launch's message.
struct BrowserLaunch {
	std::string url;
	BMessage message;
};
struct BrowserRecorder : HookRecorder<set_browser_launch_hook, BrowserLaunch> {
	BrowserRecorder()
	    : HookRecorder(
	              [](const char* url, const BMessage* message) {
		              return BrowserLaunch{url, message != nullptr ? *message : BMessage()};
	              },
	              status_t(B_OK))
	{
	}
};

// Plays the person at the pop-up menu: records each menu it is shown and answers with the next
// scripted choice (choosing nothing once the script has run out).
class MenuRecorder {
public:
	void Choose(InterfaceHost::MenuChoice choice)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fChoices.push_back(std::move(choice));
	}

	std::vector<InterfaceHost::MenuDescription> Shown()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fShown;
	}

private:
	InterfaceHost::MenuChoice Track(const InterfaceHost::MenuDescription& menu)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fShown.push_back(menu);
		if (fChoices.empty())
			return InterfaceHost::MenuChoice();
		InterfaceHost::MenuChoice choice = fChoices.front();
		fChoices.pop_front();
		return choice;
	}

	std::mutex fLock;
	std::deque<InterfaceHost::MenuChoice> fChoices;
	std::vector<InterfaceHost::MenuDescription> fShown;
	// Last, so that the tracker is removed before what it records goes.
	interface_test::TrackerGuard fTracker{
	        [this](const InterfaceHost::MenuDescription& menu) { return Track(menu); }};
};

// The labels of a menu's entries from `first` on (a separator shows as "-").
inline std::vector<std::string> Labels(const std::vector<InterfaceHost::MenuEntry>& entries, size_t first = 0)
{
	std::vector<std::string> labels;
	for (size_t i = first; i < entries.size(); i++)
		labels.push_back(entries[i].separator ? "-" : entries[i].label);
	return labels;
}

// Records the interface kit's window events while it lives.
struct WindowEvents : interface_test::WindowEvents {
	WindowEvents() : interface_test::WindowEvents(kDeadline) {}
};

using interface_test::ShownWindowsTitled;

// Stands in for the Deskbar host in a runtime folder of the test's own: answers every request
// with `status` and records it. Without Listen, the folder holds no host at all, so no request
// from this process (or a child given the same environment) reaches a real one.
class DeskbarStandIn {
public:
	DeskbarStandIn()
	    : fFolder("replicant-deskbar"), fRuntime("NEWSPERCH_RUNTIME_DIR", fFolder.Path().string())
	{
	}

	~DeskbarStandIn()
	{
		fStopping = true;
		if (fServer.joinable())
			fServer.join();
		if (fListener >= 0)
			close(fListener);
	}
	DeskbarStandIn(const DeskbarStandIn&) = delete;
	DeskbarStandIn& operator=(const DeskbarStandIn&) = delete;

	const std::filesystem::path& Folder() const { return fFolder.Path(); }

	status_t Listen(status_t status)
	{
		fStatus = status;
		status_t listening = BPrivate::listen_deskbar_socket(BPrivate::deskbar_socket_path(), &fListener);
		if (listening == B_OK)
			fServer = std::thread([this] { Serve(); });
		return listening;
	}

	std::vector<BMessage> Requests()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fRequests;
	}

	bool WaitForRequests(size_t count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, kDeadline, [&] { return fRequests.size() >= count; });
	}

private:
	void Serve()
	{
		while (!fStopping) {
			pollfd entry{fListener, POLLIN, 0};
			if (poll(&entry, 1, 20) != 1)
				continue;
			int fd = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
			if (fd < 0)
				continue;
			bigtime_t deadline = system_time() + kDeadlineMicros;
			std::string bytes;
			BMessage request;
			if (BPrivate::read_deskbar_frame(fd, &bytes, deadline) == B_OK &&
			    BPrivate::unflatten_deskbar_message(bytes, &request) == B_OK) {
				{
					std::lock_guard<std::mutex> guard(fLock);
					fRequests.push_back(request);
				}
				fChanged.notify_all();
				BMessage reply(BPrivate::kDeskbarReply);
				reply.AddInt32(BPrivate::kDeskbarStatusField, fStatus);
				if (BPrivate::flatten_deskbar_message(reply, &bytes) == B_OK)
					BPrivate::write_deskbar_frame(fd, bytes, deadline);
			}
			close(fd);
		}
	}

	TemporaryFolder fFolder;
	EnvironmentValue fRuntime;
	int fListener = -1;
	status_t fStatus = B_OK;
	std::atomic<bool> fStopping{false};
	std::thread fServer;

	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<BMessage> fRequests;
};

// The values of a string field, in order.
inline std::vector<std::string> Strings(const BMessage& message, const char* field)
{
	std::vector<std::string> values;
	const char* value = nullptr;
	for (int32 i = 0; message.FindString(field, i, &value) == B_OK; i++)
		values.emplace_back(value);
	return values;
}

} // namespace replicant_test
