/*
 * Looks at an X display and acts on it as a user would, over one Xlib connection that the object
 * opens and closes. Searches for windows walk the whole tree afresh, read properties of each
 * window, and then keep those that are viewable. Pointer and key input goes through the XTest
 * extension and is followed by XSync, so the server has processed it before the method returns. A
 * window that vanishes in the middle of a search gives an empty answer, not an error.
 */
#include "Screen.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

#include "Eventually.h"

namespace acceptance {

namespace {

// Windows come and go while the test looks at them: a request on one that has just gone is no
// fault of the test, and the next look sees the new state.
int IgnoreErrors(Display*, XErrorEvent*)
{
	return 0;
}

} // namespace

Screen::Screen(const std::string& display)
{
	// The handler holds for the whole process, not just this connection. Xlib's default one would
	// end the program on the first request for a window that has gone.
	XSetErrorHandler(IgnoreErrors);
	fDisplay = XOpenDisplay(display.c_str());
}

Screen::~Screen()
{
	if (fDisplay != nullptr)
		XCloseDisplay(fDisplay);
}

Rect Screen::Size() const
{
	int screen = DefaultScreen(fDisplay);
	return {0, 0, DisplayWidth(fDisplay, screen), DisplayHeight(fDisplay, screen)};
}

Picture Screen::Shot()
{
	return Shot(Size());
}

Picture Screen::Shot(const Rect& area)
{
	Picture picture;
	Rect screen = Size();
	// XGetImage fails for a rectangle that reaches past the screen, so the area is clipped first.
	// The picture's area is the clipped one and may be smaller than what was asked for.
	int left = std::max(area.x, 0), top = std::max(area.y, 0);
	int right = std::min(area.x + area.width, screen.width),
	    bottom = std::min(area.y + area.height, screen.height);
	if (right <= left || bottom <= top)
		return picture;
	XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), left, top, unsigned(right - left),
	                          unsigned(bottom - top), AllPlanes, ZPixmap);
	if (image == nullptr)
		return picture;
	picture.area = {left, top, right - left, bottom - top};
	picture.pixels.reserve(size_t(picture.area.width) * size_t(picture.area.height));
	for (int y = 0; y < picture.area.height; y++) {
		// Keeps the low 24 bits, so that padding bits cannot make equal colours differ.
		for (int x = 0; x < picture.area.width; x++)
			picture.pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xffffff);
	}
	XDestroyImage(image);
	return picture;
}

Look Screen::Looker()
{
	// The function returned takes a fresh shot at each call and holds a pointer to this Screen, so
	// it must not outlive it.
	return [this](const Rect& area) { return Shot(area); };
}

std::vector<WindowId> Screen::Tree()
{
	std::vector<WindowId> windows;
	// An explicit stack replaces recursion. The root itself is not in the result, and a window
	// comes before its descendants.
	std::vector<Window> stack = {DefaultRootWindow(fDisplay)};
	while (!stack.empty()) {
		Window at = stack.back();
		stack.pop_back();
		Window root = 0, parent = 0, *children = nullptr;
		unsigned count = 0;
		// A window that went away since its parent was asked is passed over, and the walk goes on
		// with the rest.
		if (!XQueryTree(fDisplay, at, &root, &parent, &children, &count))
			continue;
		for (unsigned i = 0; i < count; i++)
			stack.push_back(children[i]);
		for (unsigned i = 0; i < count; i++)
			windows.push_back(children[i]);
		if (children != nullptr)
			XFree(children);
	}
	return windows;
}

std::optional<Rect> Screen::Geometry(WindowId window)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(fDisplay, window, &attributes))
		return std::nullopt;
	int x = 0, y = 0;
	Window child = 0;
	// The attributes give a position relative to the parent. Translating the window's own corner
	// (0, 0) to the root gives the place on the screen, however deep the window is nested.
	if (!XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child))
		return std::nullopt;
	return Rect{x, y, attributes.width, attributes.height};
}

std::optional<Rect> Screen::Viewable(WindowId window)
{
	XWindowAttributes attributes;
	// IsViewable means that the window and all its ancestors are mapped. It says nothing of other
	// windows that may cover it.
	if (!XGetWindowAttributes(fDisplay, window, &attributes) || attributes.map_state != IsViewable)
		return std::nullopt;
	return Geometry(window);
}

std::string Screen::Title(WindowId window)
{
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	std::string title;
	// The length counts 32-bit units, so up to 4096 bytes of title are read. A property of a type
	// other than UTF8_STRING yields no data, and the older name below is tried.
	if (XGetWindowProperty(fDisplay, window, XInternAtom(fDisplay, "_NET_WM_NAME", False), 0, 1024, False,
	                       XInternAtom(fDisplay, "UTF8_STRING", False), &type, &format, &count, &after,
	                       &data) == Success &&
	    data != nullptr && format == 8) {
		title.assign(reinterpret_cast<char*>(data), count);
	}
	if (data != nullptr)
		XFree(data);
	if (!title.empty())
		return title;
	char* name = nullptr;
	// WM_NAME, for windows that set no _NET_WM_NAME or an empty one.
	if (XFetchName(fDisplay, window, &name) && name != nullptr) {
		title = name;
		XFree(name);
	}
	return title;
}

std::string Screen::Class(WindowId window)
{
	XClassHint hint{nullptr, nullptr};
	std::string name;
	if (XGetClassHint(fDisplay, window, &hint)) {
		if (hint.res_class != nullptr)
			name = hint.res_class;
		XFree(hint.res_name);
		XFree(hint.res_class);
	}
	return name;
}

std::vector<std::string> Screen::AtomNames(WindowId window, const char* property)
{
	std::vector<std::string> names;
	// Atoms are stored as 32-bit items, so Cardinals() can read them, and each is then turned into
	// its name.
	for (long atom : Cardinals(window, property)) {
		char* name = XGetAtomName(fDisplay, Atom(atom));
		if (name != nullptr) {
			names.emplace_back(name);
			XFree(name);
		}
	}
	return names;
}

std::vector<long> Screen::Cardinals(WindowId window, const char* property)
{
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	std::vector<long> values;
	// Any type is accepted, since callers read atoms and window ids as well as numbers; only the
	// item size of 32 bits is required.
	if (XGetWindowProperty(fDisplay, window, XInternAtom(fDisplay, property, False), 0, 4096, False,
	                       AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
	    data != nullptr && format == 32) {
		// Xlib hands 32-bit items as longs.
		const long* items = reinterpret_cast<const long*>(data);
		values.assign(items, items + count);
	}
	if (data != nullptr)
		XFree(data);
	return values;
}

bool Screen::HasProperty(WindowId window, const char* property)
{
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	// Asks for no data at all: the type that comes back is None just when the property does not
	// exist, so an empty property still counts.
	bool has = XGetWindowProperty(fDisplay, window, XInternAtom(fDisplay, property, False), 0, 0, False,
	                              AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
	           type != None;
	if (data != nullptr)
		XFree(data);
	return has;
}

WindowId Screen::SelectionOwner(const char* selection)
{
	// None, which is 0, when nobody owns the selection.
	return XGetSelectionOwner(fDisplay, XInternAtom(fDisplay, selection, False));
}

std::vector<WindowId> Screen::WindowsOfType(const std::vector<std::string>& types)
{
	std::vector<WindowId> found;
	for (WindowId window : Tree()) {
		std::vector<std::string> names = AtomNames(window, "_NET_WM_WINDOW_TYPE");
		// A window may list several types, in order of preference; one match is enough.
		bool wanted = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
			return std::find(types.begin(), types.end(), name) != types.end();
		});
		// Toolkits may keep a closed menu's window unmapped for later use, so the type alone does
		// not show that a menu is open.
		if (wanted && Viewable(window))
			found.push_back(window);
	}
	return found;
}

std::vector<WindowId> Screen::Menus()
{
	return WindowsOfType({"_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
	                      "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"});
}

std::vector<WindowId> Screen::EmbeddedIcons()
{
	std::vector<WindowId> found;
	for (WindowId window : Tree()) {
		// _XEMBED_INFO marks a window made to be embedded, such as a docked tray icon.
		if (HasProperty(window, "_XEMBED_INFO") && Viewable(window))
			found.push_back(window);
	}
	return found;
}

std::optional<WindowId> Screen::AwaitWindow(const std::function<bool(WindowId)>& match,
                                            std::chrono::milliseconds timeout)
{
	std::optional<WindowId> found;
	// Each try walks the tree again, so windows created during the wait are found too. The match
	// is asked before Viewable(), so it must cope with hidden windows. When time runs out `found`
	// is still empty.
	Eventually(
	        [&] {
		        for (WindowId window : Tree()) {
			        if (match(window) && Viewable(window)) {
				        found = window;
				        return true;
			        }
		        }
		        return false;
	        },
	        timeout, 50ms);
	return found;
}

std::optional<WindowId> Screen::AwaitTitle(const std::string& title, std::chrono::milliseconds timeout)
{
	return AwaitWindow([&](WindowId window) { return Title(window) == title; }, timeout);
}

std::optional<WindowId> Screen::WindowManager()
{
	// A window manager that follows EWMH puts the id of a window of its own in this property of
	// the root.
	std::vector<long> check = Cardinals(DefaultRootWindow(fDisplay), "_NET_SUPPORTING_WM_CHECK");
	if (check.empty())
		return std::nullopt;
	return WindowId(check[0]);
}

void Screen::MoveTo(int x, int y)
{
	XTestFakeMotionEvent(fDisplay, DefaultScreen(fDisplay), x, y, CurrentTime);
	// Sends the request and waits until the server has processed it, so that a click that follows
	// lands at the new place.
	XSync(fDisplay, False);
}

void Screen::Click(int x, int y, unsigned button)
{
	MoveTo(x, y);
	XTestFakeButtonEvent(fDisplay, button, True, CurrentTime);
	// Press and release are synced apart, so the server has handled the press before the release
	// is sent.
	XSync(fDisplay, False);
	XTestFakeButtonEvent(fDisplay, button, False, CurrentTime);
	XSync(fDisplay, False);
}

void Screen::Key(const std::string& keysym)
{
	// Takes a keysym's name, such as "Down" or "Return". An unknown name, or one without a key in
	// the current layout, gives code 0 and nothing is pressed.
	KeyCode code = XKeysymToKeycode(fDisplay, XStringToKeysym(keysym.c_str()));
	if (code == 0)
		return;
	XTestFakeKeyEvent(fDisplay, code, True, CurrentTime);
	XTestFakeKeyEvent(fDisplay, code, False, CurrentTime);
	XSync(fDisplay, False);
}

void Screen::Type(const std::string& text)
{
	KeyCode shift = XKeysymToKeycode(fDisplay, XK_Shift_L);
	for (char c : text) {
		// A letter or digit is its own keysym name, but "/" is named "slash" and is not found this
		// way. Latin-1 keysyms equal their character codes, so the fallback takes 0x2f for it.
		KeySym symbol = XStringToKeysym(std::string(1, c).c_str());
		if (symbol == NoSymbol)
			symbol = KeySym(static_cast<unsigned char>(c));
		KeyCode code = XKeysymToKeycode(fDisplay, symbol);
		// A character that no key produces is left out, and the rest is still typed.
		if (code == 0)
			continue;
		// The key's first symbol is the unshifted one.
		bool shifted = XkbKeycodeToKeysym(fDisplay, code, 0, 0) != symbol;
		// For "A" the key's first symbol is "a", which differs, so Shift is held around the key;
		// for "a" they match and the key goes alone.
		if (shifted)
			XTestFakeKeyEvent(fDisplay, shift, True, CurrentTime);
		XTestFakeKeyEvent(fDisplay, code, True, CurrentTime);
		XTestFakeKeyEvent(fDisplay, code, False, CurrentTime);
		if (shifted)
			XTestFakeKeyEvent(fDisplay, shift, False, CurrentTime);
	}
	// One sync at the end is enough, as the server handles the events of a connection in the order
	// they were sent.
	XSync(fDisplay, False);
}

void Screen::Sync()
{
	XSync(fDisplay, False);
}

} // namespace acceptance
