// The front end's one connection to the X display, for the one thread that owns it: the Display,
// the atoms it speaks by name, the default screen's visual, and pictures put from the kit's
// B_RGBA32 pixels. A protocol error never ends the process (it is counted), and neither does a
// server that goes away: the connection is then lost, and every later call on it does nothing.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>
#include <memory>
#include <string>

namespace DeskbarHost {

class XConnection {
public:
	// Null, with the reason, when the display cannot be opened. Call on the owning thread.
	static std::unique_ptr<XConnection> Open(const char* name, std::string* why);
	~XConnection();
	XConnection(const XConnection&) = delete;
	XConnection& operator=(const XConnection&) = delete;

	Display* display() const { return fDisplay; }
	::Window Root() const { return RootWindow(fDisplay, fScreen); }
	int Screen() const { return fScreen; }
	int ScreenWidth() const { return DisplayWidth(fDisplay, fScreen); }
	int ScreenHeight() const { return DisplayHeight(fDisplay, fScreen); }
	const std::string& Name() const { return fName; }
	Visual* visual() const { return fVisual; }
	int Depth() const { return fDepth; }
	// Whether a 32-bit ZPixmap image of this visual is the kit's B,G,R,A byte order as it is.
	bool DirectPixels() const { return fDirect; }
	bool HasShm() const { return fHasShm; }
	GC Gc() const { return fGc; }

	// The input method that turns keys into text (compose sequences included); null when the
	// display offers none, and the keys' symbols then give the text.
	XIM InputMethod();

	Atom atom(const char* name);
	// True once the server has gone.
	bool Lost() const { return fLost; }
	// The number of protocol errors seen on any connection of the process so far.
	static unsigned long Errors();

	// Puts the w by h pixels at (srcX, srcY) of a B_RGBA32 picture (`stride` bytes a row) at
	// (dstX, dstY) of `window`.
	void PutPixels(::Window window, const uint8_t* bits, int stride, int srcX, int srcY, int dstX, int dstY,
	               int w, int h);

	// A window of a visual other than the default one, with a GC made for its depth.
	struct Surface {
		::Window window = 0;
		Visual* visual = nullptr;
		int depth = 0;
		GC gc = nullptr;
	};
	// The screen's visual with this id and its depth; null when the screen has none.
	Visual* FindVisual(VisualID id, int* depth);
	// As PutPixels, into a surface. In a visual with an alpha channel (depth 32) the picture's
	// alpha goes along, so its colours must be premultiplied by it.
	void PutPixels(const Surface& surface, const uint8_t* bits, int stride, int srcX, int srcY, int dstX,
	               int dstY, int w, int h);
	// Sets a property of 32-bit items (CARDINAL, ATOM, WINDOW).
	void SetCardinals(::Window window, const char* property, Atom type, const long* values, int count);
	void SetAtoms(::Window window, const char* property, const char* const* names, int count);
	void SetText(::Window window, const char* property, const std::string& text);

private:
	XConnection() = default;
	static void OnLost(Display* display, void* self);

	Display* fDisplay = nullptr;
	std::string fName;
	int fScreen = 0;
	Visual* fVisual = nullptr;
	int fDepth = 0;
	bool fDirect = false;
	bool fHasShm = false;
	GC fGc = nullptr;
	bool fLost = false;
	XIM fInputMethod = nullptr;
	bool fInputMethodTried = false;
	std::map<std::string, Atom> fAtoms;
};

} // namespace DeskbarHost
