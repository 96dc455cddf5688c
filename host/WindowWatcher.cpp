#include "WindowWatcher.h"

#include "HostText.h"

#include <chrono>

namespace DeskbarHost {

std::string DescribeControls(const std::vector<InterfaceHost::ViewInfo>& views)
{
	std::string out;
	for (const InterfaceHost::ViewInfo& view : views) {
		std::string fields;
		if (view.className == "BTextControl")
			fields = "text " + Quote(view.label) + " " + Quote(view.text);
		else if (view.className == "BButton")
			fields = "button " + Quote(view.label);
		else
			continue;
		if (!out.empty())
			out += ' ';
		out += fields;
	}
	return out;
}

std::string DescribeWindow(InterfaceHost::window_id id)
{
	InterfaceHost::WindowInfo info;
	std::vector<InterfaceHost::ViewInfo> views;
	if (InterfaceHost::GetWindow(id, &info) != B_OK)
		return "";
	InterfaceHost::GetViews(id, &views);
	std::string line = std::to_string(id) + " " + Quote(info.title);
	std::string controls = DescribeControls(views);
	if (!controls.empty())
		line += " " + controls;
	return line;
}

WindowWatcher::WindowWatcher(EventLog& log, InterfaceHost::window_id ignored) : fLog(log), fIgnored(ignored)
{
	fListener = InterfaceHost::WindowListeners().Install(
	        [this](InterfaceHost::window_id id, InterfaceHost::WindowEvent event) { Report(id, event); });
}

WindowWatcher::~WindowWatcher()
{
	InterfaceHost::WindowListeners().Remove(fListener);
}

std::vector<std::string> WindowWatcher::Describe() const
{
	std::vector<std::string> lines;
	for (const InterfaceHost::WindowInfo& info : InterfaceHost::ShownWindows()) {
		if (info.id == fIgnored)
			continue;
		std::string description = DescribeWindow(info.id);
		if (!description.empty())
			lines.push_back("window shown " + description);
	}
	return lines;
}

void WindowWatcher::Report(InterfaceHost::window_id id, InterfaceHost::WindowEvent event)
{
	if (id == fIgnored)
		return;
	std::string line;
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto reported = fReported.find(id);
		switch (event) {
		case InterfaceHost::WindowEvent::Shown: {
			std::string description = DescribeWindow(id);
			fReported[id] = description;
			InterfaceHost::WindowInfo info;
			if (InterfaceHost::GetWindow(id, &info) == B_OK)
				fTitles[id] = info.title;
			line = "window shown " + description;
			break;
		}
		case InterfaceHost::WindowEvent::PixelsChanged: {
			if (reported == fReported.end())
				return;
			std::string description = DescribeWindow(id);
			if (description == reported->second)
				return;
			reported->second = description;
			line = "window changed " + description;
			break;
		}
		case InterfaceHost::WindowEvent::Hidden:
			if (reported != fReported.end())
				fReported.erase(reported);
			line = "window hidden " + std::to_string(id) + " " + Quote(fTitles[id]);
			break;
		case InterfaceHost::WindowEvent::MenusChanged:
			return;
		case InterfaceHost::WindowEvent::Quit:
			line = "window closed " + std::to_string(id) + " " + Quote(fTitles[id]);
			fReported.erase(id);
			fTitles.erase(id);
			break;
		}
	}
	fLog.Print(line);
	if (event == InterfaceHost::WindowEvent::Quit) {
		std::lock_guard<std::mutex> guard(fLock);
		fClosed.insert(id);
		fChanged.notify_all();
	}
}

bool WindowWatcher::WaitUntilClosed(const std::vector<InterfaceHost::window_id>& windows, bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(fLock);
	return fChanged.wait_for(guard, std::chrono::microseconds(timeout), [&] {
		for (InterfaceHost::window_id id : windows) {
			if (fClosed.count(id) == 0)
				return false;
		}
		return true;
	});
}

} // namespace DeskbarHost
