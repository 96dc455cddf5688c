// Opens, snapshots and replays the tray's view menus for the front ends. A snapshot is the view's
// menu as it stands (ViewWatcher.h), read without opening it. A replay carries out a choice that
// a person made in a copy of the menu elsewhere (a panel's): the view's own menu is opened by a
// click, as the person's would be, and answered with the entry of that label, so that the view
// handles the choice exactly as its own.
//
// Any thread.
#pragma once

#include <InterfaceHost.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>

#include "HostModel.h"

namespace DeskbarHost {

class ViewWatcher;

class MenuBroker {
public:
	// A replay whose menu has not opened in this time (the view took the click otherwise) is
	// dropped.
	static constexpr std::chrono::seconds kReplayLife{5};

	// `views` outlives the broker.
	explicit MenuBroker(ViewWatcher& views) : fViews(views) {}
	MenuBroker(const MenuBroker&) = delete;
	MenuBroker& operator=(const MenuBroker&) = delete;

	// The view's menu as it stands, and its revision; false for no such item.
	bool Snapshot(int32 id, InterfaceHost::MenuDescription* menu, uint32* revision) const;
	// Opens the view's menu as a secondary click tagged with `origin` would (FrontEnd.h); the
	// menu comes to the front end of that origin to answer.
	status_t Open(int32 id, int32 origin);
	// Opens the view's menu to be answered with `pick`. B_NAME_NOT_FOUND for no such item.
	status_t Replay(int32 id, const MenuPick& pick);
	// The answer for a menu that a replay opened (its origin is kReplayOrigin); none when the
	// entry has left the menu since the person saw it.
	InterfaceHost::MenuChoice AnswerReplay(const InterfaceHost::MenuDescription& menu);

private:
	struct Request {
		MenuPick pick;
		std::chrono::steady_clock::time_point asked;
	};

	ViewWatcher& fViews;
	std::mutex fLock;
	// Guarded by fLock: the replays not answered yet, by item.
	std::map<int32, std::deque<Request>> fRequests;
};

} // namespace DeskbarHost
