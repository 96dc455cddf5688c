// The person at a desktop's X display: reads the screen back as pixels (XGetImage of the root),
// finds windows as a person tells them apart (a panel, a tray's icons, a pop-up menu, a window by
// its title) and gives input through XTest. Its own connection, owned and used by the test's
// thread; windows are named by their X ids, which stay harmless once a window has gone (its
// geometry is then nullopt). Xlib's names stay out of this header.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Deadlines.h"
#include "Looking.h"
#include "Picture.h"

struct _XDisplay;

namespace acceptance {

using namespace std::chrono_literals;

using WindowId = unsigned long;

class Screen {
public:
	// Connects to `display`; Ok() is false when it cannot.
	explicit Screen(const std::string& display);
	~Screen();
	Screen(const Screen&) = delete;
	Screen& operator=(const Screen&) = delete;

	bool Ok() const { return fDisplay != nullptr; }
	Rect Size() const;

	// The whole screen, or a part of it, as it is now.
	Picture Shot();
	Picture Shot(const Rect& area);
	// What the waits of Looking.h take.
	Look Looker();

	// Every window below the root, each parent before its children.
	std::vector<WindowId> Tree();
	// In screen coordinates, for a window that exists and is viewable.
	std::optional<Rect> Viewable(WindowId window);
	std::optional<Rect> Geometry(WindowId window);
	// _NET_WM_NAME, else WM_NAME.
	std::string Title(WindowId window);
	// The second half of WM_CLASS (the program's class).
	std::string Class(WindowId window);
	std::vector<std::string> AtomNames(WindowId window, const char* property);
	std::vector<long> Cardinals(WindowId window, const char* property);
	bool HasProperty(WindowId window, const char* property);
	// The owner of a selection ("_NET_SYSTEM_TRAY_S0"), 0 when none.
	WindowId SelectionOwner(const char* selection);

	// Viewable windows whose _NET_WM_WINDOW_TYPE holds one of `types` ("_NET_WM_WINDOW_TYPE_DOCK").
	std::vector<WindowId> WindowsOfType(const std::vector<std::string>& types);
	// Viewable pop-up menus: MENU, POPUP_MENU or DROPDOWN_MENU windows.
	std::vector<WindowId> Menus();
	// Viewable windows that carry _XEMBED_INFO: icons docked in a tray (or waiting to be).
	std::vector<WindowId> EmbeddedIcons();
	// Waits for a window that `match` accepts among the viewable ones.
	std::optional<WindowId> AwaitWindow(const std::function<bool(WindowId)>& match,
	                                    std::chrono::milliseconds timeout = kAnswerDeadline);
	std::optional<WindowId> AwaitTitle(const std::string& title,
	                                   std::chrono::milliseconds timeout = kAnswerDeadline);
	// The window manager's check window, once one runs.
	std::optional<WindowId> WindowManager();

	void MoveTo(int x, int y);
	// Presses and releases a button (1 left, 2 middle, 3 right) at a point.
	void Click(int x, int y, unsigned button);
	// One key by its symbol's name ("Down", "Return", "BackSpace", "a").
	void Key(const std::string& keysym);
	// Each character of `text` (ASCII) as its key, with Shift where the keyboard needs it.
	void Type(const std::string& text);
	void Sync();

private:
	::_XDisplay* fDisplay = nullptr;
};

} // namespace acceptance
