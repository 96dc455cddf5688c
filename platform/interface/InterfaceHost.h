// What a host process (the Deskbar host, or a test) sees of the interface kit's windows and how
// it feeds them: the shown windows with their frames, titles, looks, pixels and views; window
// events; mouse, key, click and close requests; the menu tracker that answers pop-up menus; and
// the selections that text is copied and pasted through.
//
// Windows are named by a window_id, never by pointer: an id of a window that has gone makes
// every call fail with B_BAD_VALUE. Everything the host asks of a window reaches it as a message
// on the window's own thread; the calls here return as soon as it is queued. What the host reads
// (frame, pixels, views) is what the window last published, on its own thread with its lock
// held, after each message that changed it, so a reading is always a whole frame.
#pragma once

#include <AppDefs.h>
#include <GraphicsDefs.h>
#include <HostHook.h>
#include <MenuEntry.h>
#include <Messenger.h>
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
	// A text view's selection in `text`, as byte offsets from its start; equal for a caret.
	int32 selectionStart = 0;
	int32 selectionEnd = 0;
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
// `buttons` (B_PRIMARY_MOUSE_BUTTON and the others), which GetMouse then reports; moves and the
// up go to the view that took the down while a button is held, and to the view under the point
// otherwise. A click into a text control gives it the focus. `origin` tags the down with who
// sent it: a menu that a view opens while it handles the down carries the tag in its
// description, so that a host with several ways in can answer it where it was asked.
struct MousePress {
	uint32 buttons = B_PRIMARY_MOUSE_BUTTON;
	// 2 for the second press of a double click, 3 for a triple one: the host counts them, as it
	// knows the desktop's double-click time.
	int32 clicks = 1;
	// The modifier keys held (B_SHIFT_KEY ...).
	uint32 modifiers = 0;
	int32 origin = 0;
};
status_t PostMouseDown(window_id id, BPoint where, const MousePress& press, bool screen = false);
status_t PostMouseDown(window_id id, BPoint where, uint32 buttons, bool screen = false, int32 origin = 0);
status_t PostMouseMoved(window_id id, BPoint where, uint32 buttons, bool screen = false);
status_t PostMouseUp(window_id id, BPoint where, bool screen = false);
// A key typed into the focused view: `bytes` is one character in UTF-8 or one of the kit's key
// bytes (B_LEFT_ARROW, B_HOME, B_DELETE ...), `modifiers` the keys held with it. Printable text
// goes into a text view at its caret, the keys edit it as in any toolkit; B_TAB moves the focus
// to the next navigable view in the order they were added (the one before with B_SHIFT_KEY); with
// B_COMMAND_KEY, "a", "c", "v" and "x" are select-all, copy, paste and cut.
status_t PostKey(window_id id, const char* bytes, uint32 modifiers = 0);
// PostKey of that byte alone, without modifiers.
status_t PostKey(window_id id, char byte);
// Each character of UTF-8 `text` as one PostKey.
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

// The selections that text is copied and pasted through: the clipboard (cut, copy, paste) and,
// as X desktops have it, the primary selection, the text last selected, pasted with the middle
// button. With no host installed for them the kit keeps both itself, for this process alone. A
// view with hidden typing never offers its text to either.
enum class Selection { Clipboard, Primary };

// A text view offers a copy of its text for a selection: the host owns the selection from now
// on, until another program takes it. Called on the window's thread with its lock held: it must
// not block or wait for any window.
typedef HostHook<void(Selection selection, const std::string& text)> SelectionOwnerHook;
SelectionOwnerHook& SelectionOwners();

// A text view asks for a selection's text, to paste at its caret. The host answers with
// AnswerSelection, at once or later from any thread; a request left unanswered pastes nothing,
// and an answer to a view that has gone meanwhile is dropped. Called as an offer is.
struct PasteRequest {
	Selection selection = Selection::Clipboard;
	// The view that asked; only AnswerSelection reads it.
	BMessenger target;
};
typedef HostHook<void(const PasteRequest& request)> SelectionReaderHook;
SelectionReaderHook& SelectionReaders();
// Delivers the selection's text (UTF-8) to the view that asked. B_BAD_VALUE when it has gone, or
// when its window's queue stays full for half a second.
status_t AnswerSelection(const PasteRequest& request, const std::string& text);

} // namespace InterfaceHost
