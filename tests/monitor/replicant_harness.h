// What the replicant and preferences tests stand in for: the settings folder, the feed's site, the
// sound sink, the browser, the Sounds preferences, the menu tracker, the window events and the
// Deskbar host. Each helper installs itself for its lifetime and puts back what was there, and
// every wait carries a deadline, so a hang fails the test instead of stalling the run.
#pragma once

#include "InterfaceTestSupport.h"
#include "LoopbackSocket.h"
#include "TestFolders.h"
#include <DeskbarProtocol.h>
#include <DeskbarSocket.h>
#include <InterfaceHost.h>
#include <Message.h>
#include <OS.h>
#include <RosterHost.h>
#include <SoundHost.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace replicant_test {

using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;
constexpr bigtime_t kDeadlineMicros = 10000000;

// Polls `condition` until it holds or the deadline passes; true when it held.
inline bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = kDeadline)
{
	auto end = std::chrono::steady_clock::now() + limit;
	while (!condition()) {
		if (std::chrono::steady_clock::now() > end)
			return false;
		std::this_thread::sleep_for(2ms);
	}
	return true;
}

// The user's settings folder, fresh and private to the test; the settings file is "Tarnwick" in it.
class SettingsFolder {
public:
	SettingsFolder() : fFolder("replicant-settings") {}

	std::filesystem::path File() const { return fFolder.Path() / "Tarnwick"; }
	const std::filesystem::path& Path() const { return fFolder.Path(); }

	void Write(const std::string& text) const
	{
		std::ofstream(File(), std::ios::binary | std::ios::trunc) << text;
	}

	// The settings file's bytes, or nothing when there is no file.
	std::optional<std::string> Read() const
	{
		std::ifstream in(File(), std::ios::binary);
		if (!in)
			return std::nullopt;
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

private:
	PrivateSettingsFolder fFolder;
};

// A loopback stand-in for the feed's site: accepts each connection, counts it, reads the request
// up to its empty line, answers with the canned reply and closes.
class FeedPeer {
public:
	explicit FeedPeer(std::string reply) : fReply(std::move(reply))
	{
		fListener = loopback::Listen(16, &fPort);
		if (fListener < 0)
			return;
		fAcceptor = std::thread([this] { Serve(); });
	}

	~FeedPeer()
	{
		fStopping = true;
		if (fAcceptor.joinable())
			fAcceptor.join();
		if (fListener >= 0)
			close(fListener);
	}

	FeedPeer(const FeedPeer&) = delete;
	FeedPeer& operator=(const FeedPeer&) = delete;

	int Port() const { return fPort; }

	void SetReply(std::string reply)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fReply = std::move(reply);
	}

	size_t Connections()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fRequests.size();
	}

	std::vector<std::string> Requests()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fRequests;
	}

private:
	// One connection at a time: a check's exchange is short, and the backlog holds the rest.
	void Serve()
	{
		while (!fStopping) {
			pollfd entry{fListener, POLLIN, 0};
			if (poll(&entry, 1, 20) != 1)
				continue;
			int fd = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
			if (fd < 0)
				continue;
			std::string reply;
			{
				std::lock_guard<std::mutex> guard(fLock);
				fRequests.emplace_back();
				reply = fReply;
			}
			std::string request = loopback::ReadRequest(fd);
			{
				std::lock_guard<std::mutex> guard(fLock);
				fRequests.back() = request;
			}
			loopback::SendAll(fd, reply);
			close(fd);
		}
	}

	int fListener = -1;
	int fPort = 0;
	std::atomic<bool> fStopping{false};
	std::thread fAcceptor;

	// Guarded by fLock.
	std::mutex fLock;
	std::string fReply;
	std::vector<std::string> fRequests;
};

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
class BeepRecorder {
public:
	BeepRecorder()
	{
		fToken = SoundHost::Sinks().Install([this](const char* name) {
			std::lock_guard<std::mutex> guard(fLock);
			fPlayed.emplace_back(name);
		});
	}
	~BeepRecorder() { SoundHost::Sinks().Remove(fToken); }
	BeepRecorder(const BeepRecorder&) = delete;
	BeepRecorder& operator=(const BeepRecorder&) = delete;

	std::vector<std::string> Played()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fPlayed;
	}

private:
	int32 fToken = 0;
	std::mutex fLock;
	std::vector<std::string> fPlayed;
};

// Stands in for the user's browser: records each URL with a copy of the launch's message.
class BrowserRecorder {
public:
	struct Launch {
		std::string url;
		BMessage message;
	};

	BrowserRecorder()
	{
		fToken = RosterHost::BrowserLaunches().Install([this](const char* url, const BMessage* message) {
			std::lock_guard<std::mutex> guard(fLock);
			fLaunches.push_back({url, message != nullptr ? *message : BMessage()});
			return B_OK;
		});
	}
	~BrowserRecorder() { RosterHost::BrowserLaunches().Remove(fToken); }
	BrowserRecorder(const BrowserRecorder&) = delete;
	BrowserRecorder& operator=(const BrowserRecorder&) = delete;

	std::vector<Launch> Launches()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fLaunches;
	}

private:
	int32 fToken = 0;
	std::mutex fLock;
	std::vector<Launch> fLaunches;
};

// Stands in for the Sounds preferences: counts the launches and whether each had a message.
class SoundsPreferencesRecorder {
public:
	SoundsPreferencesRecorder()
	{
		fToken = RosterHost::SoundsPreferences().Install([this](const BMessage* message) {
			std::lock_guard<std::mutex> guard(fLock);
			fMessages.push_back(message != nullptr);
			return B_OK;
		});
	}
	~SoundsPreferencesRecorder() { RosterHost::SoundsPreferences().Remove(fToken); }
	SoundsPreferencesRecorder(const SoundsPreferencesRecorder&) = delete;
	SoundsPreferencesRecorder& operator=(const SoundsPreferencesRecorder&) = delete;

	// For each launch, whether it carried a message.
	std::vector<bool> Launches()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages;
	}

private:
	int32 fToken = 0;
	std::mutex fLock;
	std::vector<bool> fMessages;
};

// Plays the person at the pop-up menu: records each menu it is shown and answers with the next
// scripted choice (choosing nothing once the script has run out).
class MenuRecorder {
public:
	MenuRecorder()
	{
		fToken = InterfaceHost::MenuTrackers().Install([this](const InterfaceHost::MenuDescription& menu) {
			std::lock_guard<std::mutex> guard(fLock);
			fShown.push_back(menu);
			if (fChoices.empty())
				return InterfaceHost::MenuChoice();
			InterfaceHost::MenuChoice choice = fChoices.front();
			fChoices.pop_front();
			return choice;
		});
	}
	~MenuRecorder() { InterfaceHost::MenuTrackers().Remove(fToken); }
	MenuRecorder(const MenuRecorder&) = delete;
	MenuRecorder& operator=(const MenuRecorder&) = delete;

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
	int32 fToken = 0;
	std::mutex fLock;
	std::deque<InterfaceHost::MenuChoice> fChoices;
	std::vector<InterfaceHost::MenuDescription> fShown;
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
