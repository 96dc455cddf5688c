// The tray: the host's window in which the Deskbar items stand side by side, and the list of
// those items. Requests (from the socket's thread) change the list at once and hand the views to
// the window, whose own thread attaches and destroys them; a view may therefore ask for its own
// removal while it handles a message. The tray raises ItemAdded, ItemRemoved and ItemRefused
// (HostEvents.h).
#pragma once

#include <InterfaceHost.h>
#include <Messenger.h>
#include <SupportDefs.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HostEvents.h"
#include "HostModel.h"

class BMessage;
class BView;

namespace DeskbarHost {

class TrayWindow;

class Tray {
public:
	// Raises the tray's events to `events`, which outlives the tray.
	explicit Tray(HostEvents& events);
	~Tray();
	Tray(const Tray&) = delete;
	Tray& operator=(const Tray&) = delete;

	// Called on the tray window's thread once an item's view is attached (`added`) and once it is
	// detached and destroyed (only the item's id and name are set then), before the event is
	// raised. Set it before Start.
	typedef std::function<void(const TrayItem& item, bool added)> ItemListener;
	void SetItemListener(ItemListener listener) { fItemListener = std::move(listener); }
	// Called once an item has been added or removed on request, on the requesting thread and
	// outside the tray's lock; Items() then shows the change. Set it before Start.
	void SetChangeListener(std::function<void()> listener) { fChangeListener = std::move(listener); }

	// A background of alpha 0 (its colour kept), so that where the items draw nothing a desktop
	// panel's own colour shows. Set it before Start.
	void SetTransparentBackground(bool transparent) { fTransparent = transparent; }

	// Makes and shows the tray window, which pulses once a second.
	status_t Start();
	// Quits the window, detaching and destroying every item's view, if its lock comes within
	// `timeout`; views not attached yet are destroyed with the tray.
	void Stop(bigtime_t timeout);
	InterfaceHost::window_id WindowId() const { return fWindowId; }

	// Answers one request of BDeskbar (DeskbarProtocol.h). Any thread but the window's. A
	// request still in hand when `stopping` (when given) turns true ends early with B_CANCELED.
	void HandleRequest(const BMessage& request, BMessage* reply,
	                   const std::function<bool()>& stopping = nullptr);

	status_t AddItem(const std::string& path, int32* id);
	status_t RemoveItem(const Target& target);
	bool FindItem(const Target& target, TrayItem* item) const;
	std::vector<TrayItem> Items() const;

	// The id of the item whose view the calling thread (the tray window's) is handling a message
	// for, such as the notification during which the view plays a sound; -1 anywhere else.
	static int32 ItemBeingServed();

private:
	friend class TrayWindow;

	struct Entry {
		TrayItem item;
		int32 slot = 0;
		// Until the window has taken it.
		std::unique_ptr<BView> pending;
	};

	// For the window's thread.
	std::unique_ptr<BView> TakePending(int32 id, TrayItem* item);

	std::map<int32, Entry>::iterator Find(const Target& target);
	std::map<int32, Entry>::const_iterator Find(const Target& target) const;

	HostEvents& fEvents;
	ItemListener fItemListener;
	bool fTransparent = false;
	std::function<void()> fChangeListener;
	// Constant after Start.
	BMessenger fWindow;
	InterfaceHost::window_id fWindowId = -1;

	mutable std::mutex fLock;
	// Guarded by fLock.
	std::map<int32, Entry> fItems;
	int32 fNextId = 1;
};

} // namespace DeskbarHost
