/*
 * Turns one rectangle of a kit window into an X top-level window of fixed size. The constructor
 * creates the window and sets its properties but leaves it unmapped until Map. After that, Update
 * copies new pixels into fShown and sends the changed box, while Repaint sends again from fShown
 * without needing new pixels; both end in Put. Until the first Update, fHasPicture keeps Repaint
 * from sending the zeros that fShown starts with. The XConnection is held by reference and has to
 * outlive the mirror.
 */
#include "WindowMirror.h"

#include <View.h>
#include <Window.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AreaCopy.h"
#include "ProgramFace.h"

namespace DeskbarHost {

namespace {

// The Motif hints that window managers read for decorations and the actions they offer.
enum : long {
	// These two go in the first field of the property and say which of the following fields count.
	kMotifFunctions = 1 << 0,
	kMotifDecorations = 1 << 1,
	kFunctionAll = 1 << 0,
	kFunctionResize = 1 << 1,
	kFunctionMinimize = 1 << 3,
	kFunctionMaximize = 1 << 4,
	kFunctionClose = 1 << 5,
	kDecorationAll = 1 << 0,
	kDecorationBorder = 1 << 1,
	kDecorationResize = 1 << 2,
	kDecorationMinimize = 1 << 5,
	kDecorationMaximize = 1 << 6,
};

// A BRect includes both its edges, hence the added one: from 0 to 15 gives 16 pixels. An empty or
// inverted range still gives 1, since X refuses a window of zero size.
int Extent(float from, float to)
{
	return std::max(1, int(std::lround(to - from)) + 1);
}

} // namespace

WindowMirror::WindowMirror(XConnection& x, MirrorKind kind, const InterfaceHost::WindowInfo& info, BRect area)
    : fX(x), fKind(kind), fSource(info.id), fArea(area), fWidth(Extent(area.left, area.right)),
      fHeight(Extent(area.top, area.bottom)), fShown(size_t(fWidth) * size_t(fHeight) * 4, 0),
      fImage(x, fWidth, fHeight)
{
	Display* display = fX.display();
	int left = int(std::lround(info.frame.left));
	int top = int(std::lround(info.frame.top));
	// Flush with the right edge: a screen of 1920 and a width of 200 give 1720. A tray wider than
	// the screen starts at 0 and loses its right end.
	if (kind == MirrorKind::Deskbar) {
		left = std::max(0, fX.ScreenWidth() - fWidth);
		top = 0;
	}
	XSetWindowAttributes attributes = {};
	attributes.background_pixel = WhitePixel(display, fX.Screen());
	// Keeps the window's contents at the top left through a resize, where the default gravity
	// would discard them.
	attributes.bit_gravity = NorthWestGravity;
	attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask |
	                        KeyPressMask | StructureNotifyMask;
	fWindow = XCreateWindow(display, fX.Root(), left, top, unsigned(fWidth), unsigned(fHeight), 0, fX.Depth(),
	                        InputOutput, fX.visual(), CWBackPixel | CWBitGravity | CWEventMask, &attributes);
	// Done before any mapping, because window managers read most of these properties when the
	// window is mapped.
	SetProperties(info);
	XIM inputMethod = kind == MirrorKind::Window ? fX.InputMethod() : nullptr;
	if (inputMethod != nullptr) {
		fInputContext = XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
		                          XNClientWindow, fWindow, XNFocusWindow, fWindow, nullptr);
	}
	if (fInputContext != nullptr) {
		// An input method server may need events of its own on the window.
		long wanted = 0;
		// XGetICValues returns null on success. XSelectInput replaces the whole mask, so the
		// window's own events are named again beside the wanted ones.
		if (XGetICValues(fInputContext, XNFilterEvents, &wanted, nullptr) == nullptr && wanted != 0)
			XSelectInput(display, fWindow, attributes.event_mask | wanted);
		XSetICFocus(fInputContext);
	}
}

WindowMirror::~WindowMirror()
{
	// The context goes before the window it names as its client window.
	if (fInputContext != nullptr && !fX.Lost())
		XDestroyIC(fInputContext);
	if (fWindow != 0 && !fX.Lost())
		XDestroyWindow(fX.display(), fWindow);
}

void WindowMirror::SetProperties(const InterfaceHost::WindowInfo& info)
{
	Display* display = fX.display();
	// Named and pictured as the program whose code made the window, not as the host it runs in.
	ProgramFace face = FaceOf(info.program);
	// XClassHint takes pointers to writable characters, so they point into the local face, which
	// lives past the call.
	XClassHint classHint;
	classHint.res_name = face.instance.data();
	classHint.res_class = face.className.data();
	XSetClassHint(display, fWindow, &classHint);
	if (!face.icons.empty())
		fX.SetCardinals(fWindow, "_NET_WM_ICON", XA_CARDINAL, face.icons.data(), int(face.icons.size()));
	// Xlib reads 32-bit property data as an array of long, even where a long has 64 bits.
	long pid = long(getpid());
	fX.SetCardinals(fWindow, "_NET_WM_PID", XA_CARDINAL, &pid, 1);
	// Zeroed and filled to one byte less than its size, so that a name cut short still ends in a
	// null for strlen.
	char host[256] = {};
	if (gethostname(host, sizeof(host) - 1) == 0) {
		XChangeProperty(display, fWindow, fX.atom("WM_CLIENT_MACHINE"), XA_STRING, 8, PropModeReplace,
		                reinterpret_cast<unsigned char*>(host), int(std::strlen(host)));
	}
	SetTitle(info.title);

	// Windows take the keyboard when the window manager gives it (the Deskbar never asks).
	XWMHints* wmHints = XAllocWMHints();
	wmHints->flags = InputHint | StateHint;
	wmHints->input = fKind == MirrorKind::Window && (info.flags & B_AVOID_FOCUS) == 0;
	wmHints->initial_state = NormalState;
	XSetWMHints(display, fWindow, wmHints);
	XFree(wmHints);

	XSizeHints* hints = XAllocSizeHints();
	// USPosition claims the place as the user's choice, which window managers tend to honour more
	// than a program's PPosition alone.
	hints->flags = PPosition | USPosition | PSize;
	hints->x = info.frame.left;
	hints->y = info.frame.top;
	hints->width = fWidth;
	hints->height = fHeight;
	// Kit windows keep their size: a frame buffer of a window does not grow.
	hints->flags |= PMinSize | PMaxSize;
	hints->min_width = hints->max_width = fWidth;
	hints->min_height = hints->max_height = fHeight;
	XSetWMNormalHints(display, fWindow, hints);
	XFree(hints);

	// With this protocol a close request arrives as a client message, instead of the window
	// manager cutting the whole connection.
	Atom protocols[] = {fX.atom("WM_DELETE_WINDOW")};
	XSetWMProtocols(display, fWindow, protocols, 1);

	// For the Deskbar both stay 0 while the flags still declare them valid, which asks for no
	// actions and no decorations.
	long functions = 0;
	long decorations = 0;
	if (fKind == MirrorKind::Deskbar) {
		const char* type[] = {"_NET_WM_WINDOW_TYPE_DOCK"};
		fX.SetAtoms(fWindow, "_NET_WM_WINDOW_TYPE", type, 1);
		const char* state[] = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
		                       "_NET_WM_STATE_SKIP_PAGER"};
		fX.SetAtoms(fWindow, "_NET_WM_STATE", state, 4);
		// The value that stands for all desktops in _NET_WM_DESKTOP.
		long allDesktops = 0xffffffff;
		fX.SetCardinals(fWindow, "_NET_WM_DESKTOP", XA_CARDINAL, &allDesktops, 1);
	} else {
		bool modal = info.look == B_MODAL_WINDOW_LOOK || info.feel == B_MODAL_APP_WINDOW_FEEL ||
		             info.feel == B_MODAL_SUBSET_WINDOW_FEEL || info.feel == B_MODAL_ALL_WINDOW_FEEL;
		const char* type[] = {modal ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL"};
		fX.SetAtoms(fWindow, "_NET_WM_WINDOW_TYPE", type, 1);
		std::vector<const char*> state;
		if (modal)
			state.push_back("_NET_WM_STATE_MODAL");
		if (info.feel == B_FLOATING_ALL_WINDOW_FEEL || info.feel == B_MODAL_ALL_WINDOW_FEEL)
			state.push_back("_NET_WM_STATE_ABOVE");
		if (info.flags & B_AVOID_FOCUS)
			state.push_back("_NET_WM_STATE_SKIP_TASKBAR");
		if (!state.empty())
			fX.SetAtoms(fWindow, "_NET_WM_STATE", state.data(), int(state.size()));
		// What the window's flags take away from the actions and decorations; the size stays
		// fixed whatever they say, since a kit window's frame buffer does not grow.
		functions = kFunctionAll;
		decorations = kDecorationAll;
		// B_NOT_RESIZABLE alone also passes the next test, giving functions 1 + 2 + 16 = 19 and
		// decorations 1 + 4 + 64 = 69: everything except resizing and maximizing.
		if (info.flags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE)) {
			functions |= kFunctionResize;
			decorations |= kDecorationResize;
		}
		if (info.flags & (B_NOT_ZOOMABLE | B_NOT_RESIZABLE)) {
			functions |= kFunctionMaximize;
			decorations |= kDecorationMaximize;
		}
		if (info.flags & B_NOT_CLOSABLE)
			functions |= kFunctionClose;
		if (info.flags & B_NOT_MINIMIZABLE) {
			functions |= kFunctionMinimize;
			decorations |= kDecorationMinimize;
		}
		// The look overrides the decorations gathered from the flags. Without the "all" bit the
		// bits name what is present, so this leaves a bare border, or nothing at all. The
		// functions are kept.
		if (info.look == B_BORDERED_WINDOW_LOOK)
			decorations = kDecorationBorder;
		else if (info.look == B_NO_BORDER_WINDOW_LOOK)
			decorations = 0;
	}
	// With the "all" bit set the other bits name what is taken away.
	long motif[5] = {kMotifFunctions | kMotifDecorations, functions, decorations, 0, 0};
	Atom motifAtom = fX.atom("_MOTIF_WM_HINTS");
	XChangeProperty(display, fWindow, motifAtom, motifAtom, 32, PropModeReplace,
	                reinterpret_cast<unsigned char*>(motif), 5);
}

void WindowMirror::SetTitle(const std::string& title)
{
	// An empty fTitle never counts as a match, so the first call sets the properties even for an
	// empty title.
	if (fX.Lost() || (title == fTitle && !fTitle.empty()))
		return;
	fTitle = title;
	fX.SetText(fWindow, "_NET_WM_NAME", title);
	XStoreName(fX.display(), fWindow, title.c_str());
}

void WindowMirror::Map()
{
	if (!fX.Lost())
		XMapRaised(fX.display(), fWindow);
}

void WindowMirror::Unmap()
{
	if (!fX.Lost())
		XUnmapWindow(fX.display(), fWindow);
}

void WindowMirror::Update(const InterfaceHost::Pixels& pixels)
{
	// Coordinates of fArea are those of the source picture; the box that comes back is relative to
	// the area, as Put expects.
	PixelBox changed = CopyArea(pixels, int(std::lround(fArea.left)), int(std::lround(fArea.top)), fWidth,
	                            fHeight, false, !fHasPicture, fShown);
	fHasPicture = true;
	if (!changed.Empty())
		Put(changed.x, changed.y, changed.width, changed.height);
}

void WindowMirror::Repaint(int x, int y, int w, int h)
{
	// Clamping to the picture keeps Put inside fShown. With a width of 120, x = 100 and w = 50
	// leave w = 20; an x past the edge leaves w negative and nothing is put. A negative x moves to
	// 0 without shortening w, so a little more than asked may be put.
	x = std::max(0, x);
	y = std::max(0, y);
	w = std::min(w, fWidth - x);
	h = std::min(h, fHeight - y);
	if (fHasPicture && w > 0 && h > 0)
		Put(x, y, w, h);
}

void WindowMirror::Put(int x, int y, int w, int h)
{
	// Picture and window share one origin and size, so a single rectangle serves as both source
	// and destination.
	fImage.Put(fWindow, fShown.data(), fWidth * 4, {{x, y, w, h}});
}

} // namespace DeskbarHost
