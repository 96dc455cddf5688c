// The one watch over the tray's views: each view's picture as the tray shows it, whether it shows
// its icon at rest or inverted (the blink), whether it asks for attention, and its pop-up menu as
// it stands, read without opening it (InterfaceHost::GetViewMenus), with a revision that grows
// with every change. It raises PictureChanged, IconStateChanged, AttentionChanged and MenuChanged
// (HostEvents.h); every front end reads the views through it.
//
// It is also the one way in which a front end presses the mouse on a view as a person would
// (Click), so that it knows when the news of a view has been seen.
//
// Threads: the tray window's listener does the watching; the session's loop runs the settle
// timers; every public call may come from any thread.
#pragma once

#include <InterfaceHost.h>

#include <map>
#include <mutex>
#include <vector>

#include "EventLoop.h"
#include "HostEvents.h"
#include "HostModel.h"

namespace DeskbarHost {

class Tray;

class ViewWatcher {
public:
	// After the icon shows at rest again, the view still counts as blinking for this long unless
	// a click of ours ended its news: the blink inverts the icon at each pulse (once a second),
	// and a busy window may deliver a pulse late.
	static constexpr bigtime_t kBlinkSettle = 2500000;

	struct View {
		TrayItem item;
		// 16 by 16, as the tray shows the view (Pixels.h); empty before the view first drew.
		InterfaceHost::Pixels picture;
		IconState state = IconState::Unknown;
		bool attention = false;
		// Its pop-up menu; no entries before the view made one.
		InterfaceHost::MenuDescription menu;
		uint32 menuRevision = 0;
	};

	// Watches the views of `tray` (started), raising to `events` and timing on `timers`, which
	// outlive the watcher.
	ViewWatcher(Tray& tray, HostEvents& events, EventLoop& timers);
	~ViewWatcher();
	ViewWatcher(const ViewWatcher&) = delete;
	ViewWatcher& operator=(const ViewWatcher&) = delete;

	// The tray's items as they come and go (Tray::SetItemListener); on the tray window's thread.
	void ItemAdded(const TrayItem& item);
	void ItemRemoved(int32 id);
	// Ends the watching; the listener and the timers do nothing afterwards.
	void Stop();

	// Presses and releases `buttons` in the middle of the item's view, tagged with `origin`
	// (FrontEnd.h), as a person's click; for an item whose view the tray has not attached yet,
	// once it is. B_NAME_NOT_FOUND for no such item.
	status_t Click(int32 id, uint32 buttons, int32 origin);
	// A mouse-down that reached the view some other way (a real pointer on a display): its news is
	// seen.
	void Acknowledge(int32 id);

	InterfaceHost::window_id TrayWindow() const { return fTray; }
	// The item whose view's frame holds `where` (tray window coordinates); -1 for none.
	int32 ItemAt(BPoint where) const;
	bool Find(int32 id, View* view) const;
	std::vector<View> Views() const;

private:
	struct Watched {
		View view;
		// The file's mini icon (the opaque pixels as drawn); empty without one.
		std::vector<std::pair<int32, rgb_color>> opaque;
		// A click of ours ended the news: the next rest is the end of the blink, not a pause.
		bool acknowledged = false;
		// Moves on with every change of the blink, so that a settle timer set before it lapses.
		uint64 settle = 0;
	};

	void Watch(InterfaceHost::window_id id, InterfaceHost::WindowEvent event);
	void WatchPictures();
	void WatchMenus();
	void Settled(int32 id, uint64 settle);

	Tray& fTrayItems;
	const InterfaceHost::window_id fTray;
	HostEvents& fEvents;
	EventLoop& fTimers;
	int32 fListener = 0;

	mutable std::mutex fLock;
	// Guarded by fLock.
	std::map<int32, Watched> fViews;
	bool fStopped = false;
};

} // namespace DeskbarHost
