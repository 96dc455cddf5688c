#include "XConnection.h"

#include <X11/extensions/XShm.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace DeskbarHost {

namespace {

std::atomic<unsigned long> sErrors{0};

int OnError(Display*, XErrorEvent*)
{
	// A window that the server destroyed before we did, a failed shared-memory attach: the
	// callers look at what they need; nothing here is worth ending the process for.
	sErrors++;
	return 0;
}

int OnIOError(Display*)
{
	// Said by the front end when it sees the connection lost.
	return 0;
}

int ChannelShift(unsigned long mask)
{
	int shift = 0;
	while (mask != 0 && (mask & 1) == 0) {
		mask >>= 1;
		shift++;
	}
	return shift;
}

// Whether a 32-bit ZPixmap image of the visual is the kit's B,G,R,A byte order as it is (the
// alpha byte, where the visual has one, included).
bool IsDirect(Display* display, Visual* visual, int depth)
{
	int formats = 0;
	int bitsPerPixel = 0;
	if (XPixmapFormatValues* list = XListPixmapFormats(display, &formats)) {
		for (int i = 0; i < formats; i++) {
			if (list[i].depth == depth)
				bitsPerPixel = list[i].bits_per_pixel;
		}
		XFree(list);
	}
	return (depth == 24 || depth == 32) && bitsPerPixel == 32 && visual->red_mask == 0xff0000 &&
	       visual->green_mask == 0xff00 && visual->blue_mask == 0xff && ImageByteOrder(display) == LSBFirst;
}

} // namespace

std::unique_ptr<XConnection> XConnection::Open(const char* name, std::string* why)
{
	XSetErrorHandler(OnError);
	XSetIOErrorHandler(OnIOError);
	Display* display = XOpenDisplay(name);
	const char* shown = name != nullptr ? name : std::getenv("DISPLAY");
	if (display == nullptr) {
		*why = std::string("cannot open the X display ") + (shown != nullptr ? shown : "(none)");
		return nullptr;
	}
	std::unique_ptr<XConnection> connection(new XConnection);
	connection->fDisplay = display;
	connection->fName = DisplayString(display);
	connection->fScreen = DefaultScreen(display);
	connection->fVisual = DefaultVisual(display, connection->fScreen);
	connection->fDepth = DefaultDepth(display, connection->fScreen);
	XSetIOErrorExitHandler(display, OnLost, connection.get());

	connection->fDirect = IsDirect(display, connection->fVisual, connection->fDepth);
	connection->fHasShm = XShmQueryExtension(display) == True;
	connection->fGc = XCreateGC(display, connection->Root(), 0, nullptr);
	return connection;
}

XConnection::~XConnection()
{
	if (fDisplay == nullptr)
		return;
	if (fInputMethod != nullptr && !fLost)
		XCloseIM(fInputMethod);
	// Also on a lost connection: the request goes nowhere, but the memory is ours.
	if (fGc != nullptr)
		XFreeGC(fDisplay, fGc);
	XCloseDisplay(fDisplay);
}

void XConnection::OnLost(Display*, void* self)
{
	// Returning (instead of Xlib's exit) leaves the connection dead: later calls do nothing.
	static_cast<XConnection*>(self)->fLost = true;
}

XIM XConnection::InputMethod()
{
	if (fInputMethodTried || fLost)
		return fInputMethod;
	fInputMethodTried = true;
	// The user's input method (XMODIFIERS) when there is one, else Xlib's own, which still
	// composes.
	if (XSetLocaleModifiers("") != nullptr)
		fInputMethod = XOpenIM(fDisplay, nullptr, nullptr, nullptr);
	if (fInputMethod == nullptr && XSetLocaleModifiers("@im=none") != nullptr)
		fInputMethod = XOpenIM(fDisplay, nullptr, nullptr, nullptr);
	return fInputMethod;
}

unsigned long XConnection::Errors()
{
	return sErrors;
}

Atom XConnection::atom(const char* name)
{
	auto found = fAtoms.find(name);
	if (found != fAtoms.end())
		return found->second;
	Atom value = XInternAtom(fDisplay, name, False);
	fAtoms[name] = value;
	return value;
}

void XConnection::PutPixels(::Window window, const uint8_t* bits, int stride, int srcX, int srcY, int dstX,
                            int dstY, int w, int h)
{
	Surface surface;
	surface.window = window;
	surface.visual = fVisual;
	surface.depth = fDepth;
	surface.gc = fGc;
	PutPixels(surface, bits, stride, srcX, srcY, dstX, dstY, w, h);
}

Visual* XConnection::FindVisual(VisualID id, int* depth)
{
	XVisualInfo wanted = {};
	wanted.visualid = id;
	wanted.screen = fScreen;
	int count = 0;
	XVisualInfo* found = XGetVisualInfo(fDisplay, VisualIDMask | VisualScreenMask, &wanted, &count);
	if (found == nullptr)
		return nullptr;
	Visual* visual = count > 0 ? found[0].visual : nullptr;
	*depth = count > 0 ? found[0].depth : 0;
	XFree(found);
	return visual;
}

void XConnection::PutPixels(const Surface& surface, const uint8_t* bits, int stride, int srcX, int srcY,
                            int dstX, int dstY, int w, int h)
{
	if (fLost || w <= 0 || h <= 0)
		return;
	Visual* visual = surface.visual;
	unsigned depth = unsigned(surface.depth);
	bool direct = visual == fVisual ? fDirect : IsDirect(fDisplay, visual, surface.depth);
	if (direct) {
		// The image borrows the rows; only the rectangle asked for goes to the server.
		XImage* image = XCreateImage(
		        fDisplay, visual, depth, ZPixmap, 0,
		        reinterpret_cast<char*>(const_cast<uint8_t*>(bits + size_t(srcY) * size_t(stride))),
		        unsigned(srcX + w), unsigned(h), 32, stride);
		if (image == nullptr)
			return;
		XPutImage(fDisplay, surface.window, surface.gc, image, srcX, 0, dstX, dstY, unsigned(w), unsigned(h));
		image->data = nullptr;
		XDestroyImage(image);
		return;
	}
	// Any other visual: each pixel in the server's own channel layout.
	XImage* image =
	        XCreateImage(fDisplay, visual, depth, ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 32, 0);
	if (image == nullptr)
		return;
	std::vector<char> data(size_t(image->bytes_per_line) * size_t(h));
	image->data = data.data();
	unsigned long alphaMask = 0;
	if (depth == 32)
		alphaMask = 0xffffffffUL & ~(visual->red_mask | visual->green_mask | visual->blue_mask);
	int redShift = ChannelShift(visual->red_mask);
	int greenShift = ChannelShift(visual->green_mask);
	int blueShift = ChannelShift(visual->blue_mask);
	int alphaShift = ChannelShift(alphaMask);
	auto scale = [](uint8_t value, unsigned long mask, int shift) {
		unsigned long top = mask >> shift;
		return ((unsigned long)(value)*top / 255) << shift;
	};
	for (int y = 0; y < h; y++) {
		const uint8_t* row = bits + size_t(srcY + y) * size_t(stride) + size_t(srcX) * 4;
		for (int x = 0; x < w; x++) {
			const uint8_t* p = row + size_t(x) * 4;
			unsigned long pixel = scale(p[2], visual->red_mask, redShift) |
			                      scale(p[1], visual->green_mask, greenShift) |
			                      scale(p[0], visual->blue_mask, blueShift);
			if (alphaMask != 0)
				pixel |= scale(p[3], alphaMask, alphaShift);
			XPutPixel(image, x, y, pixel);
		}
	}
	XPutImage(fDisplay, surface.window, surface.gc, image, 0, 0, dstX, dstY, unsigned(w), unsigned(h));
	image->data = nullptr;
	XDestroyImage(image);
}

void XConnection::SetCardinals(::Window window, const char* property, Atom type, const long* values,
                               int count)
{
	XChangeProperty(fDisplay, window, atom(property), type, 32, PropModeReplace,
	                reinterpret_cast<const unsigned char*>(values), count);
}

void XConnection::SetAtoms(::Window window, const char* property, const char* const* names, int count)
{
	std::vector<long> atoms;
	for (int i = 0; i < count; i++)
		atoms.push_back(long(atom(names[i])));
	SetCardinals(window, property, XA_ATOM, atoms.data(), count);
}

void XConnection::SetText(::Window window, const char* property, const std::string& text)
{
	XChangeProperty(fDisplay, window, atom(property), atom("UTF8_STRING"), 8, PropModeReplace,
	                reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

} // namespace DeskbarHost
