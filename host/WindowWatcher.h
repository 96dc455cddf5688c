// Reports the windows of the host's process other than the tray: "window shown", "window
// changed" (a text or a control changed), "window hidden" and "window closed" lines, each with the
// window's id and title, the shown ones with their controls. Also finds controls for the
// commands that type into a window or press its buttons.
#pragma once

#include <InterfaceHost.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "EventLog.h"

namespace DeskbarHost {

// The controls of a window as fields: `text "<label>" "<text as shown>"` for a text control,
// `button "<label>"` for a button, in the order of the window's tree.
std::string DescribeControls(const std::vector<InterfaceHost::ViewInfo>& views);

class WindowWatcher {
public:
	// Reports every window but `ignored`.
	WindowWatcher(EventLog& log, InterfaceHost::window_id ignored);
	~WindowWatcher();
	WindowWatcher(const WindowWatcher&) = delete;
	WindowWatcher& operator=(const WindowWatcher&) = delete;

	// The shown windows but the ignored one, oldest first, each as its "window shown" line.
	std::vector<std::string> Describe() const;

	// Waits up to `timeout` microseconds until each of `windows` has quit and its "window closed"
	// line is out. Whether all of them did.
	bool WaitUntilClosed(const std::vector<InterfaceHost::window_id>& windows, bigtime_t timeout);

private:
	void Report(InterfaceHost::window_id id, InterfaceHost::WindowEvent event);

	EventLog& fLog;
	InterfaceHost::window_id fIgnored;
	int32 fListener = 0;
	std::mutex fLock;
	// Guarded by fLock: what was last reported of each shown window, and the title of every
	// window ever shown (a window that quits can no longer be asked for it).
	std::map<InterfaceHost::window_id, std::string> fReported;
	std::map<InterfaceHost::window_id, std::string> fTitles;
	// Guarded by fLock: the windows whose "window closed" line is out.
	std::set<InterfaceHost::window_id> fClosed;
	std::condition_variable fChanged;
};

// A window's line: `<id> "<title>" <controls>`.
std::string DescribeWindow(InterfaceHost::window_id id);

} // namespace DeskbarHost
