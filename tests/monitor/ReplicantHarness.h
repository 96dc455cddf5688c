// What the replicant tests stand in for besides the settings folder, the feed's site, the
// window events and the Deskbar host (tests/support has those): the sound sink, the browser and
// the menu tracker. Each helper installs itself for its lifetime and removes itself when it goes, and
// every wait carries a deadline, so a hang fails the test instead of stalling the run.
#pragma once

#include "DeskbarStandIn.h"
#include "Eventually.h"
#include "HookRecorder.h"
#include "InterfaceTestSupport.h"
#include "TestFolders.h"

#include <InterfaceHost.h>
#include <Message.h>
#include <OS.h>
#include <RosterHost.h>
#include <SoundHost.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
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
struct BeepRecorder : HookRecorder<SoundHost::SinkHook, std::string> {
	BeepRecorder() : HookRecorder(SoundHost::Sinks(), [](const char* name) { return name; }) {}
};

// Stands in for the user's browser: records each URL with a copy of the launch's message.
struct BrowserLaunch {
	std::string url;
	BMessage message;
};
struct BrowserRecorder : HookRecorder<RosterHost::BrowserLaunchHook, BrowserLaunch> {
	BrowserRecorder()
	    : HookRecorder(
	              RosterHost::BrowserLaunches(),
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
	InterfaceHost::MenuTrackerHook::Scoped fTracker{
	        InterfaceHost::MenuTrackers(),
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
