/*
 * Keeps the report last raised for each shown window and uses it to turn raw window events into
 * the host's own. Watch updates that record under fLock and raises the event after releasing it; a
 * redraw is passed on only when the fresh report differs from the record. A quit also wakes
 * WaitUntilClosed, while Shown asks the windows themselves and doesn't use the record.
 */
#include "WindowWatcher.h"

#include <chrono>

namespace DeskbarHost {

// When the window has gone, `report` is left as it was, so Watch still has the id it set before
// the call.
bool ReportWindow(InterfaceHost::window_id id, WindowReport* report)
{
	InterfaceHost::WindowInfo info;
	std::vector<InterfaceHost::ViewInfo> views;
	if (InterfaceHost::GetWindow(id, &info) != B_OK)
		return false;
	InterfaceHost::GetViews(id, &views);
	report->id = id;
	report->title = info.title;
	report->controls.clear();
	for (const InterfaceHost::ViewInfo& view : views) {
		if (view.className == "BTextControl")
			report->controls.push_back({WindowControl::Kind::Text, view.label, view.text});
		else if (view.className == "BButton")
			report->controls.push_back({WindowControl::Kind::Button, view.label, ""});
	}
	return true;
}

WindowWatcher::WindowWatcher(HostEvents& events, InterfaceHost::window_id ignored)
    : fEvents(events), fIgnored(ignored)
{
	fListener = InterfaceHost::WindowListeners().Install(
	        [this](InterfaceHost::window_id id, InterfaceHost::WindowEvent event) { Watch(id, event); });
}

WindowWatcher::~WindowWatcher()
{
	InterfaceHost::WindowListeners().Remove(fListener);
}

std::vector<WindowReport> WindowWatcher::Shown() const
{
	std::vector<WindowReport> shown;
	for (const InterfaceHost::WindowInfo& info : InterfaceHost::ShownWindows()) {
		WindowReport report;
		if (info.id != fIgnored && ReportWindow(info.id, &report))
			shown.push_back(std::move(report));
	}
	return shown;
}

void WindowWatcher::Watch(InterfaceHost::window_id id, InterfaceHost::WindowEvent event)
{
	if (id == fIgnored)
		return;
	WindowReport report;
	report.id = id;
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto reported = fReported.find(id);
		switch (event) {
		case InterfaceHost::WindowEvent::Shown:
			// A window that has gone already is told as it was last seen.
			ReportWindow(id, &report);
			fReported[id] = report;
			fTitles[id] = report.title;
			break;
		case InterfaceHost::WindowEvent::PixelsChanged:
			// Redraws that change neither title nor controls end here, as do those of a window not
			// yet shown or hidden since.
			if (reported == fReported.end() || !ReportWindow(id, &report) || report == reported->second)
				return;
			reported->second = report;
			break;
		case InterfaceHost::WindowEvent::Hidden:
			if (reported != fReported.end())
				fReported.erase(reported);
			report.title = fTitles[id];
			break;
		case InterfaceHost::WindowEvent::MenusChanged:
			return;
		case InterfaceHost::WindowEvent::Quit:
			report.title = fTitles[id];
			fReported.erase(id);
			fTitles.erase(id);
			break;
		}
	}
	switch (event) {
	case InterfaceHost::WindowEvent::Shown:
		fEvents.WindowShown(report);
		break;
	case InterfaceHost::WindowEvent::PixelsChanged:
		fEvents.WindowChanged(report);
		break;
	case InterfaceHost::WindowEvent::Hidden:
		fEvents.WindowHidden(report);
		break;
	case InterfaceHost::WindowEvent::Quit: {
		fEvents.WindowClosed(report);
		// Marked only after WindowClosed was raised, so that a waiter wakes when the handlers are
		// done.
		std::lock_guard<std::mutex> guard(fLock);
		fClosed.insert(id);
		fChanged.notify_all();
		break;
	}
	case InterfaceHost::WindowEvent::MenusChanged:
		break;
	}
}

bool WindowWatcher::WaitUntilClosed(const std::vector<InterfaceHost::window_id>& windows, bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(fLock);
	// The condition is tested before any waiting: windows closed earlier count, and an empty list
	// gives true at once. The ignored window is never marked, so naming it runs into the timeout.
	return fChanged.wait_for(guard, std::chrono::microseconds(timeout), [&] {
		for (InterfaceHost::window_id id : windows) {
			if (fClosed.count(id) == 0)
				return false;
		}
		return true;
	});
}

} // namespace DeskbarHost
