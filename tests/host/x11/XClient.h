// A test's own connection to its X server: the person at the display. It moves the pointer,
// clicks and types through XTest, reads pixels back with XGetImage, and finds windows by name.
// Every wait has a deadline.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace x11_test {

using namespace std::chrono_literals;

struct Image {
	int width = 0;
	int height = 0;
	// B, G, R, A, 4 * width bytes a row: the kit's own layout. The alpha is a window's own in a
	// visual of depth 32 (premultiplied, as the server keeps it), 255 in any other.
	std::vector<uint8_t> bits;

	// Red, green, blue of a pixel as 0xRRGGBB.
	uint32_t At(int x, int y) const;
	uint8_t AlphaAt(int x, int y) const;
};

struct Geometry {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;
};

class XClient {
public:
	// Connects to `display`; Ok() is false when it cannot.
	explicit XClient(const std::string& display);
	~XClient();
	XClient(const XClient&) = delete;
	XClient& operator=(const XClient&) = delete;

	bool Ok() const { return fDisplay != nullptr; }
	Display* display() const { return fDisplay; }
	Window Root() const;

	// The first viewable window, top-level or deeper, whose WM_NAME is `title` (or that `match`
	// accepts), once there is one; nullopt at the deadline.
	std::optional<Window> AwaitWindow(const std::string& title, std::chrono::milliseconds timeout = 10s);
	std::optional<Window> AwaitWindow(const std::function<bool(Window)>& match,
	                                  std::chrono::milliseconds timeout = 10s);
	// Waits until no window has this title any more (or none is viewable).
	bool AwaitNoWindow(const std::string& title, std::chrono::milliseconds timeout = 10s);
	// The pop-up menus viewable now (override-redirect windows of a menu type), in stacking order.
	std::vector<Window> PopUps();
	// Waits until `count` of them are; those of the last look, which are `count` unless the
	// deadline passed first.
	std::vector<Window> AwaitPopUps(size_t count, std::chrono::milliseconds timeout = 10s);

	// In root coordinates.
	Geometry GeometryOf(Window window);
	// The window's parent; 0 when the window has gone.
	Window ParentOf(Window window);
	// Whether it is mapped with all its ancestors.
	bool IsShown(Window window);
	std::string TitleOf(Window window);
	std::vector<long> Cardinals(Window window, const char* property);
	std::vector<std::string> AtomNames(Window window, const char* property);

	Image Grab(Window window);
	Image Grab(Window window, int x, int y, int width, int height);
	// Waits until `condition` holds for a fresh grab of the window.
	bool AwaitImage(Window window, const std::function<bool(const Image&)>& condition,
	                std::chrono::milliseconds timeout = 10s);

	void MoveTo(int rootX, int rootY);
	// Presses and releases `button` (1 left, 2 middle, 3 right) at the root point.
	void Click(int rootX, int rootY, unsigned button = 1);
	void Press(unsigned button);
	void Release(unsigned button);
	// Each character of `text` as its key (with Shift where the keyboard needs it).
	void Type(const std::string& text);
	// One key by its symbol name ("Tab", "BackSpace", "Return", "Escape", "Down" ...).
	void Key(const char* keysym);
	// Gives a spare key the symbol, as a keyboard layout with that key would.
	void AddKey(const char* keysym);
	// Asks the window to close as a window manager does (WM_DELETE_WINDOW).
	void Delete(Window window);
	void Sync();

private:
	void TypeKeycode(unsigned keycode, bool shift);

	Display* fDisplay = nullptr;
};

} // namespace x11_test
