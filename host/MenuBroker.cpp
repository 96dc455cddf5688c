/*
 * Reads the menus of tray views and opens them by sending the views secondary clicks. Replay
 * queues a pick for the item and then clicks; when the menu opens, AnswerReplay finds the item
 * from the menu's position and takes the oldest pick queued for it. fLock guards that queue and is
 * released before any click.
 */
#include "MenuBroker.h"

#include <AppDefs.h>

#include "FrontEnd.h"
#include "ViewWatcher.h"

namespace DeskbarHost {

bool MenuBroker::Snapshot(int32 id, InterfaceHost::MenuDescription* menu, uint32* revision) const
{
	ViewWatcher::View view;
	if (!fViews.Find(id, &view))
		return false;
	*menu = view.menu;
	*revision = view.menuRevision;
	return true;
}

status_t MenuBroker::Open(int32 id, int32 origin)
{
	return fViews.Click(id, B_SECONDARY_MOUSE_BUTTON, origin);
}

status_t MenuBroker::Replay(int32 id, const MenuPick& pick)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		std::deque<Request>& requests = fRequests[id];
		auto now = std::chrono::steady_clock::now();
		while (!requests.empty() && now - requests.front().asked > kReplayLife)
			requests.pop_front();
		// Queued before the click, since the menu may open and ask for its answer on another
		// thread before Click returns.
		requests.push_back(Request{pick, now});
	}
	status_t status = fViews.Click(id, B_SECONDARY_MOUSE_BUTTON, kReplayOrigin);
	if (status != B_OK) {
		std::lock_guard<std::mutex> guard(fLock);
		fRequests.erase(id);
	}
	return status;
}

InterfaceHost::MenuChoice MenuBroker::AnswerReplay(const InterfaceHost::MenuDescription& menu)
{
	InterfaceHost::MenuChoice choice;
	InterfaceHost::WindowInfo tray;
	if (InterfaceHost::GetWindow(fViews.TrayWindow(), &tray) != B_OK)
		return choice;
	// Turns the menu's position into the tray's own coordinates: with the tray at 600,0 a menu at
	// 626,8 belongs to the item at 26,8.
	int32 id = fViews.ItemAt(menu.where - tray.frame.LeftTop());
	MenuPick pick;
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto requests = fRequests.find(id);
		if (requests == fRequests.end() || requests->second.empty())
			return choice;
		pick = requests->second.front().pick;
		requests->second.pop_front();
		if (requests->second.empty())
			fRequests.erase(requests);
	}
	// A label that has left the menu since the person saw it chooses nothing.
	if (ResolvePick(pick, menu, &choice) != PickResult::Chosen)
		choice.clear();
	return choice;
}

} // namespace DeskbarHost
