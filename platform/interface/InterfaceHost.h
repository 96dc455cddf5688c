// What a host process (the Deskbar host, or a test) sees of the interface kit's windows and how
// it feeds them: the shown windows with their frames, titles, looks, pixels and views; window
// events; mouse, key, click and close requests; and the menu tracker that answers pop-up menus.
//
// Windows are named by a window_id, never by pointer: an id of a window that has gone makes
// every call fail with B_BAD_VALUE. Everything the host asks of a window reaches it as a message
// on the window's own thread; the calls here return as soon as it is queued. What the host reads
// (frame, pixels, views) is what the window last published, on its own thread with its lock
// held, after each message that changed it, so a reading is always a whole frame.
#pragma once

#include <GraphicsDefs.h>
#include <HostHook.h>
#include <MenuEntry.h>
#include <Pixels.h>
#include <Rect.h>
#include <SupportDefs.h>
#include <Window.h>

#include <functional>
#include <string>
#include <vector>

namespace InterfaceHost {

typedef int32 window_id;

struct WindowInfo {
	window_id id = -1;
	// In screen coordinates.
	BRect frame;
	std::string title;
	window_look look = B_TITLED_WINDOW_LOOK;
	window_feel feel = B_NORMAL_WINDOW_FEEL;
	uint32 flags = 0;
	bool hidden = true;
	// The file of the program (the main program, or an add-on that it loaded) whose code made
	// the window, so that a host can show the window as that program's; empty when unknown.
	// Constant for the window's life.
	std::string program;
};

// A copy of a window's frame buffer (Pixels.h).
using Pixels = BPrivate::Pixels;

// One view of a window, in the order of the tree (a view before its children).
struct ViewInfo {
	// The most derived class ("BView", "BTextControl", "BButton", or an application's own).
	std::string className;
	std::string name;
	// A control's label; empty for other views.
	std::string label;
	// A text control's (or text view's) text as shown: one mask character per character when
	// typing is hidden.
	std::string text;
	// In window coordinates.
	BRect frame;
	// 0 for the views added to the window itself.
	int32 depth = 0;
	bool focused = false;
};

// The windows that are shown (not hidden) now, oldest first.
std::vector<WindowInfo> ShownWindows();
// B_BAD_VALUE when the window has gone.
status_t GetWindow(window_id id, WindowInfo* info);
status_t GetPixels(window_id id, Pixels* pixels);
status_t GetViews(window_id id, std::vector<ViewInfo>* views);
// The id of a window, for a host (or test) that holds the window itself; -1 for null. Call it
// while the window surely exists.
window_id IdOf(const BWindow* window);

enum class WindowEvent {
	// The window was shown, and its views have drawn themselves.
	Shown,
	Hidden,
	// Its pixels (or its views' texts) changed.
	PixelsChanged,
	// A menu of one of its views changed, came or went (GetViewMenus).
	MenusChanged,
	// It has gone with its views; its id is no longer valid.
	Quit,
};

// Called on the window's thread (or, for a window that is not running yet, on the thread that
// changed it), with no lock of the kit held except the window's own. It must not block or wait
// for any window; reading the window with the calls above is fine. Every installed listener
// hears every event, in the order they were installed; removing one waits until no call of it
// is running, so never remove a listener from inside a listener.
typedef HostHook<void(window_id id, WindowEvent event)> WindowListenerHook;
typedef WindowListenerHook::Function WindowListener;
WindowListenerHook& WindowListeners();

// Mouse events. `where` is in the window's coordinates, or in the screen's with `screen` set.
// The down goes to the deepest view under the point (the last added wins among siblings) with
// `buttons` (B_PRIMARY_MOUSE_BUTTON and the others), which GetMouse then reports; the up goes
// to the view that took the down. A click into a text control gives it the focus. `origin` tags
// the down with who sent it: a menu that a view opens while it handles the down carries the tag
// in its description, so that a host with several ways in can answer it where it was asked.
status_t PostMouseDown(window_id id, BPoint where, uint32 buttons, bool screen = false, int32 origin = 0);
status_t PostMouseUp(window_id id, BPoint where, bool screen = false);
// A key typed into the focused view: printable bytes insert into a text control, B_BACKSPACE
// deletes, B_TAB moves the focus to the next navigable view in the order they were added.
status_t PostKey(window_id id, char byte);
// Each byte of `text` as PostKey.
status_t PostText(window_id id, const char* text);
// Clicks a button as a person would: the first button of the tree with that view name, or
// the index-th button in the tree's order. Nothing happens when there is no such button.
status_t PostClick(window_id id, const char* buttonName);
status_t PostClick(window_id id, int32 buttonIndex);
// The window's close box: a B_QUIT_REQUESTED to the window.
status_t PostCloseRequest(window_id id);

// One entry of a pop-up menu as the tracker sees it (MenuEntry.h).
using MenuEntry = BPrivate::MenuEntry;

struct MenuDescription {
	std::string title;
	std::vector<MenuEntry> items;
	float fontSize = 12;
	// Where the menu opens, in screen coordinates.
	BPoint where;
	// The click-to-open rectangle, in screen coordinates, when one was given.
	bool hasClickToOpen = false;
	BRect clickToOpen;
	// The origin of the mouse-down that the opening thread was handling; 0 when it handled none.
	int32 origin = 0;
};

// The pop-up menu of a view: a menu whose items target the view (MenuItem.h's SetTarget), as it
// stands, whether or not it is open. Published by the view's window after each message that
// changed it, as the window's pixels are.
struct ViewMenu {
	std::string viewName;
	// The view's frame in the window's coordinates.
	BRect frame;
	// Its title, entries and font size; `where`, the click-to-open rectangle and the origin are
	// left unset.
	MenuDescription menu;
};
// The menus of the window's views, in the order of the view tree. B_BAD_VALUE when the window
// has gone.
status_t GetViewMenus(window_id id, std::vector<ViewMenu>* menus);

// The choice: a path of indices, the first into the menu's items and each further one into the
// submenu of the entry before it ({2} is the third item, {0, 4} the fifth item of the first
// item's submenu, {0} that submenu's own item). An empty path chooses nothing; so does a path
// that leads nowhere or to a separator.
typedef std::vector<int32> MenuChoice;
// Called on the thread that opens the menu (the window's, for a menu opened in MouseDown), which
// waits for the answer as a person's choice. It must not wait for that window. The tracker
// installed last answers; with none, every menu closes at once choosing nothing.
typedef HostHook<MenuChoice(const MenuDescription& menu)> MenuTrackerHook;
typedef MenuTrackerHook::Function MenuTracker;
MenuTrackerHook& MenuTrackers();

} // namespace InterfaceHost
