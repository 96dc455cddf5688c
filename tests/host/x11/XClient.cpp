/*
 * Drives and observes an X server over one Xlib connection, by polling instead of waiting for
 * events. Each look at the window tree, the properties or the pixels asks the server afresh, so
 * nothing about a window is remembered between calls. Simulated input ends in Sync, so the server
 * has handled it before the caller goes on. A window that vanishes midway yields an empty or zero
 * result, because X errors are swallowed. The methods use the connection unchecked, so Ok() must
 * hold before they are called.
 */
#include "XClient.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>

#include "Eventually.h"

namespace x11_test {

namespace {

// How often a wait asks the server again; the waits themselves end at their deadline.
constexpr auto kPoll = 20ms;

// Visits a window before its descendants and siblings from the bottom of the stack up; the
// starting window itself is not visited. A window that has gone by the time it is queried ends
// only its own branch.
void Walk(Display* display, Window window, const std::function<void(Window)>& visit)
{
	Window root, parent;
	Window* children = nullptr;
	unsigned count = 0;
	if (!XQueryTree(display, window, &root, &parent, &children, &count))
		return;
	for (unsigned i = 0; i < count; i++) {
		visit(children[i]);
		Walk(display, children[i], visit);
	}
	if (children != nullptr)
		XFree(children);
}

bool Viewable(Display* display, Window window)
{
	XWindowAttributes attributes;
	return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

int IgnoreErrors(Display*, XErrorEvent*)
{
	// Windows come and go under the test's feet while it looks.
	return 0;
}

} // namespace

uint32_t Image::At(int x, int y) const
{
	// The value outside the image has its top byte set, so it equals no 0xRRGGBB colour a test
	// could expect.
	if (x < 0 || y < 0 || x >= width || y >= height)
		return 0xffffffff;
	// Rows have no padding: in an image 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 =
	// 92.
	const uint8_t* p = bits.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
	return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

uint8_t Image::AlphaAt(int x, int y) const
{
	if (x < 0 || y < 0 || x >= width || y >= height)
		return 0;
	return bits[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3];
}

XClient::XClient(const std::string& display)
{
	fDisplay = XOpenDisplay(display.c_str());
	// Xlib keeps one handler for the whole process, so this covers other connections too. The
	// default handler would end the process at the first request for a window that has gone.
	XSetErrorHandler(IgnoreErrors);
}

XClient::~XClient()
{
	if (fDisplay != nullptr)
		XCloseDisplay(fDisplay);
}

Window XClient::Root() const
{
	return DefaultRootWindow(fDisplay);
}

std::optional<Window> XClient::AwaitWindow(const std::string& title, std::chrono::milliseconds timeout)
{
	return AwaitWindow([&](Window window) { return TitleOf(window) == title; }, timeout);
}

std::optional<Window> XClient::AwaitWindow(const std::function<bool(Window)>& match,
                                           std::chrono::milliseconds timeout)
{
	std::optional<Window> found;
	Eventually(
	        [&] {
		        Walk(fDisplay, Root(), [&](Window window) {
			        // Walk cannot be stopped early; testing found first keeps the first match and
			        // spares the remaining windows their title and attribute requests.
			        if (!found && match(window) && Viewable(fDisplay, window))
				        found = window;
		        });
		        return found.has_value();
	        },
	        timeout, kPoll);
	return found;
}

bool XClient::AwaitNoWindow(const std::string& title, std::chrono::milliseconds timeout)
{
	return Eventually(
	        [&] {
		        // Starts false on each poll, so a window seen earlier does not count once it has
		        // gone or been unmapped.
		        bool seen = false;
		        Walk(fDisplay, Root(), [&](Window window) {
			        seen = seen || (TitleOf(window) == title && Viewable(fDisplay, window));
		        });
		        return !seen;
	        },
	        timeout, kPoll);
}

std::vector<Window> XClient::PopUps()
{
	std::vector<Window> popUps;
	Window root, parent;
	Window* children = nullptr;
	unsigned count = 0;
	// Only direct children of the root are looked at: window managers leave override-redirect
	// windows unparented.
	if (!XQueryTree(fDisplay, Root(), &root, &parent, &children, &count))
		return popUps;
	for (unsigned i = 0; i < count; i++) {
		XWindowAttributes attributes;
		if (!XGetWindowAttributes(fDisplay, children[i], &attributes) || !attributes.override_redirect ||
		    attributes.map_state != IsViewable)
			continue;
		// Window managers keep override-redirect windows of their own (openbox one off the
		// screen); a menu says what it is.
		for (const std::string& type : AtomNames(children[i], "_NET_WM_WINDOW_TYPE")) {
			if (type == "_NET_WM_WINDOW_TYPE_POPUP_MENU" || type == "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU" ||
			    type == "_NET_WM_WINDOW_TYPE_MENU") {
				popUps.push_back(children[i]);
				// The property may list several types; stopping at the first menu type keeps a
				// window from being added twice.
				break;
			}
		}
	}
	if (children != nullptr)
		XFree(children);
	return popUps;
}

std::vector<Window> XClient::AwaitPopUps(size_t count, std::chrono::milliseconds timeout)
{
	std::vector<Window> found;
	Eventually(
	        [&] {
		        found = PopUps();
		        // The match is exact, so a count of 0 waits for the menus to close.
		        return found.size() == count;
	        },
	        timeout, kPoll);
	return found;
}

Geometry XClient::GeometryOf(Window window)
{
	Geometry geometry;
	Window root, child;
	int x, y;
	unsigned width = 0, height = 0, border, depth;
	if (!XGetGeometry(fDisplay, window, &root, &x, &y, &width, &height, &border, &depth))
		return geometry;
	// XGetGeometry gives a position relative to the parent, which may be a window manager's frame,
	// so the window's own origin is translated to the root instead.
	XTranslateCoordinates(fDisplay, window, Root(), 0, 0, &geometry.x, &geometry.y, &child);
	geometry.width = int(width);
	geometry.height = int(height);
	return geometry;
}

Window XClient::ParentOf(Window window)
{
	Window root, parent = 0;
	Window* children = nullptr;
	unsigned count = 0;
	if (!XQueryTree(fDisplay, window, &root, &parent, &children, &count))
		return 0;
	if (children != nullptr)
		XFree(children);
	return parent;
}

bool XClient::IsShown(Window window)
{
	return Viewable(fDisplay, window);
}

std::string XClient::TitleOf(Window window)
{
	char* name = nullptr;
	if (!XFetchName(fDisplay, window, &name) || name == nullptr)
		return "";
	std::string title = name;
	XFree(name);
	return title;
}

std::vector<long> XClient::Cardinals(Window window, const char* property)
{
	Atom type;
	int format;
	unsigned long count = 0, after;
	unsigned char* data = nullptr;
	std::vector<long> values;
	if (XGetWindowProperty(fDisplay, window, XInternAtom(fDisplay, property, False), 0, 1 << 20, False,
	                       AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
	    data != nullptr) {
		// Xlib hands 32-bit items over as an array of long, even where long has 64 bits.
		// Properties of format 8 or 16 give an empty result.
		if (format == 32) {
			const long* longs = reinterpret_cast<const long*>(data);
			values.assign(longs, longs + count);
		}
		XFree(data);
	}
	return values;
}

std::vector<std::string> XClient::AtomNames(Window window, const char* property)
{
	std::vector<std::string> names;
	for (long atom : Cardinals(window, property)) {
		char* name = XGetAtomName(fDisplay, Atom(atom));
		if (name != nullptr) {
			names.push_back(name);
			XFree(name);
		}
	}
	return names;
}

Image XClient::Grab(Window window)
{
	Geometry geometry = GeometryOf(window);
	return Grab(window, 0, 0, geometry.width, geometry.height);
}

Image XClient::Grab(Window window, int x, int y, int width, int height)
{
	Image image;
	// The server refuses a window that is not viewable, or a rectangle reaching outside the window
	// or the screen; the result is then an Image of width 0.
	XImage* grabbed =
	        XGetImage(fDisplay, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
	if (grabbed == nullptr)
		return image;
	image.width = width;
	image.height = height;
	image.bits.resize(size_t(width) * size_t(height) * 4);
	bool alpha = grabbed->depth == 32;
	for (int row = 0; row < height; row++) {
		for (int column = 0; column < width; column++) {
			// XGetPixel hides the server's byte order and row padding. At depth 32, pixel
			// 0x80336699 is stored as 99 66 33 80, so At gives 0x336699 and AlphaAt 0x80.
			unsigned long pixel = XGetPixel(grabbed, column, row);
			uint8_t* p = image.bits.data() + (size_t(row) * size_t(width) + size_t(column)) * 4;
			p[0] = uint8_t(pixel & 0xff);
			p[1] = uint8_t((pixel >> 8) & 0xff);
			p[2] = uint8_t((pixel >> 16) & 0xff);
			p[3] = alpha ? uint8_t((pixel >> 24) & 0xff) : 255;
		}
	}
	XDestroyImage(grabbed);
	return image;
}

bool XClient::AwaitImage(Window window, const std::function<bool(const Image&)>& condition,
                         std::chrono::milliseconds timeout)
{
	return Eventually(
	        [&] {
		        Image image = Grab(window);
		        // A failed grab counts as not yet, so the condition is never handed an empty
		        // image.
		        return image.width > 0 && condition(image);
	        },
	        timeout, kPoll);
}

void XClient::MoveTo(int rootX, int rootY)
{
	XTestFakeMotionEvent(fDisplay, DefaultScreen(fDisplay), rootX, rootY, CurrentTime);
	Sync();
}

void XClient::Click(int rootX, int rootY, unsigned button)
{
	// Button events land wherever the pointer is, so the move has to come first.
	MoveTo(rootX, rootY);
	Press(button);
	Release(button);
}

void XClient::Press(unsigned button)
{
	XTestFakeButtonEvent(fDisplay, button, True, CurrentTime);
	Sync();
}

void XClient::Release(unsigned button)
{
	XTestFakeButtonEvent(fDisplay, button, False, CurrentTime);
	Sync();
}

void XClient::TypeKeycode(unsigned keycode, bool shift)
{
	unsigned shiftCode = XKeysymToKeycode(fDisplay, XStringToKeysym("Shift_L"));
	if (shift)
		XTestFakeKeyEvent(fDisplay, shiftCode, True, CurrentTime);
	XTestFakeKeyEvent(fDisplay, keycode, True, CurrentTime);
	XTestFakeKeyEvent(fDisplay, keycode, False, CurrentTime);
	// Without this release Shift would stay down for every later key.
	if (shift)
		XTestFakeKeyEvent(fDisplay, shiftCode, False, CurrentTime);
	Sync();
}

void XClient::Type(const std::string& text)
{
	for (char c : text) {
		char name[2] = {c, '\0'};
		KeySym symbol = c == ' ' ? XStringToKeysym("space") : XStringToKeysym(name);
		if (symbol == NoSymbol) {
			// Punctuation goes by its Latin-1 value, which is its key symbol.
			symbol = KeySym(static_cast<unsigned char>(c));
		}
		unsigned keycode = XKeysymToKeycode(fDisplay, symbol);
		// Shift is held when the key's plain symbol is not the wanted one: for "A" the key gives
		// "a", so Shift is needed, while for "a" it is not.
		bool shift = XkbKeycodeToKeysym(fDisplay, ::KeyCode(keycode), 0, 0) != symbol;
		TypeKeycode(keycode, shift);
	}
}

void XClient::Key(const char* keysym)
{
	TypeKeycode(XKeysymToKeycode(fDisplay, XStringToKeysym(keysym)), false);
}

void XClient::AddKey(const char* keysym)
{
	KeySym symbol = XStringToKeysym(keysym);
	int first = 0, last = 0;
	XDisplayKeycodes(fDisplay, &first, &last);
	// Takes the highest keycode with no plain symbol; if there is none, the keyboard stays as it
	// was.
	for (int code = last; code >= first; code--) {
		if (XkbKeycodeToKeysym(fDisplay, ::KeyCode(code), 0, 0) == NoSymbol) {
			XChangeKeyboardMapping(fDisplay, code, 1, &symbol, 1);
			Sync();
			return;
		}
	}
}

void XClient::Delete(Window window)
{
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(fDisplay, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = long(XInternAtom(fDisplay, "WM_DELETE_WINDOW", False));
	event.xclient.data.l[1] = CurrentTime;
	// With an empty event mask the server delivers the message to the client that created the
	// window.
	XSendEvent(fDisplay, window, False, NoEventMask, &event);
	Sync();
}

void XClient::Sync()
{
	// Waits for the server only, not for the program under test to react, which is what the Await
	// methods are for. False keeps queued events.
	XSync(fDisplay, False);
}

} // namespace x11_test
