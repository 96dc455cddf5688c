// Watches the windows of the host's process other than the tray, and raises WindowShown,
// WindowChanged (a text or a control changed), WindowHidden and WindowClosed (HostEvents.h), each
// with the window's id, title and controls.
#pragma once

#include <InterfaceHost.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "HostEvents.h"

namespace DeskbarHost {

// The window's report as it stands now; false when the window has gone.
bool ReportWindow(InterfaceHost::window_id id, WindowReport* report);

class WindowWatcher {
public:
	// Watches every window but `ignored`, raising its events to `events`, which outlives it.
	WindowWatcher(HostEvents& events, InterfaceHost::window_id ignored);
	~WindowWatcher();
	WindowWatcher(const WindowWatcher&) = delete;
	WindowWatcher& operator=(const WindowWatcher&) = delete;

	// The shown windows but the ignored one, oldest first. Any thread.
	std::vector<WindowReport> Shown() const;

	// Waits up to `timeout` microseconds until each of `windows` has quit and its WindowClosed is
	// raised. Whether all of them did.
	bool WaitUntilClosed(const std::vector<InterfaceHost::window_id>& windows, bigtime_t timeout);

private:
	void Watch(InterfaceHost::window_id id, InterfaceHost::WindowEvent event);

	HostEvents& fEvents;
	InterfaceHost::window_id fIgnored;
	int32 fListener = 0;
	std::mutex fLock;
	// Guarded by fLock: what was last raised of each shown window, and the title of every window
	// ever shown (a window that quits can no longer be asked for it).
	std::map<InterfaceHost::window_id, WindowReport> fReported;
	std::map<InterfaceHost::window_id, std::string> fTitles;
	// Guarded by fLock: the windows whose WindowClosed is raised.
	std::set<InterfaceHost::window_id> fClosed;
	std::condition_variable fChanged;
};

} // namespace DeskbarHost
