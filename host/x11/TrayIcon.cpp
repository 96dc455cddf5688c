#include "TrayIcon.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "AreaCopy.h"

namespace DeskbarHost {

namespace {

constexpr long kXEmbedMapped = 1;
// Trays size an icon from its size hints; below this the picture would be cut.
constexpr int kLeastSide = 16;
// Where the picture is drawn at all: its pixels are either the item's or the tray's.
constexpr uint8 kOpaque = 128;

int Extent(float from, float to)
{
	return std::max(1, int(std::lround(to - from)) + 1);
}

} // namespace

TrayIcon::TrayIcon(XConnection& x, const TrayVisual& visual, InterfaceHost::window_id source, BRect area,
                   const std::string& title, const ProgramFace& face)
    : fX(x), fSource(source), fArea(area), fWidth(Extent(area.left, area.right)),
      fHeight(Extent(area.top, area.bottom)), fAlpha(visual.visual != nullptr && visual.depth == 32),
      fPicture(size_t(fWidth) * size_t(fHeight) * 4, 0), fSlotWidth(fWidth), fSlotHeight(fHeight)
{
	Display* display = fX.display();
	XSetWindowAttributes attributes = {};
	attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
	unsigned long mask = CWEventMask;
	if (fAlpha) {
		// A visual other than the root's needs a colormap and a border of its own.
		fColormap = XCreateColormap(display, fX.Root(), visual.visual, AllocNone);
		attributes.colormap = fColormap;
		attributes.background_pixel = 0;
		attributes.border_pixel = 0;
		mask |= CWColormap | CWBackPixel | CWBorderPixel;
		fSurface.visual = visual.visual;
		fSurface.depth = visual.depth;
	} else {
		attributes.background_pixmap = ParentRelative;
		mask |= CWBackPixmap;
		fSurface.visual = fX.visual();
		fSurface.depth = fX.Depth();
	}
	fWindow = XCreateWindow(display, fX.Root(), 0, 0, unsigned(fWidth), unsigned(fHeight), 0, fSurface.depth,
	                        InputOutput, fSurface.visual, mask, &attributes);
	fSurface.window = fWindow;
	fSurface.gc = XCreateGC(display, fWindow, 0, nullptr);
	fParent = fX.Root();

	XClassHint classHint;
	std::string instance = face.instance;
	std::string className = face.className;
	classHint.res_name = instance.data();
	classHint.res_class = className.data();
	XSetClassHint(display, fWindow, &classHint);
	fX.SetText(fWindow, "_NET_WM_NAME", title);
	XStoreName(display, fWindow, title.c_str());
	long pid = long(getpid());
	fX.SetCardinals(fWindow, "_NET_WM_PID", XA_CARDINAL, &pid, 1);
	long embedInfo[2] = {0, kXEmbedMapped};
	fX.SetCardinals(fWindow, "_XEMBED_INFO", fX.atom("_XEMBED_INFO"), embedInfo, 2);
	// GTK and Qt trays take the icon's size from these: without them trayer gives a slot one
	// pixel wide, and xfce4-panel keeps the icon out of sight.
	XSizeHints* hints = XAllocSizeHints();
	hints->flags = PMinSize | PBaseSize;
	hints->min_width = hints->base_width = std::max(fWidth, kLeastSide);
	hints->min_height = hints->base_height = std::max(fHeight, kLeastSide);
	XSetWMNormalHints(display, fWindow, hints);
	XFree(hints);
}

TrayIcon::~TrayIcon()
{
	if (!fX.Lost()) {
		if (!fGone)
			XDestroyWindow(fX.display(), fWindow);
		if (fColormap != 0)
			XFreeColormap(fX.display(), fColormap);
	}
	// Also on a lost connection: the request goes nowhere, but the memory is ours.
	XFreeGC(fX.display(), fSurface.gc);
}

BPoint TrayIcon::ToSource(int x, int y) const
{
	int px = std::clamp(x - OffsetX(), 0, fWidth - 1);
	int py = std::clamp(y - OffsetY(), 0, fHeight - 1);
	return BPoint(fArea.left + float(px), fArea.top + float(py));
}

void TrayIcon::Update(const InterfaceHost::Pixels& pixels)
{
	// The tray composites "over", which takes the colours premultiplied.
	PixelBox changed = CopyArea(pixels, int(std::lround(fArea.left)), int(std::lround(fArea.top)), fWidth,
	                            fHeight, fAlpha, !fHasPicture, fPicture);
	fHasPicture = true;
	if (!changed.Empty())
		Paint(changed.x, changed.y, changed.width, changed.height);
}

void TrayIcon::Paint(int x, int y, int w, int h)
{
	if (fX.Lost() || fGone || !fHasPicture)
		return;
	// Only what falls inside the slot: a slot smaller than the picture shows its middle.
	int ox = OffsetX(), oy = OffsetY();
	int left = std::max(x, -ox), top = std::max(y, -oy);
	int right = std::min(x + w, fSlotWidth - ox), bottom = std::min(y + h, fSlotHeight - oy);
	if (right <= left || bottom <= top)
		return;
	if (fAlpha) {
		fX.PutPixels(fSurface, fPicture.data(), fWidth * 4, left, top, left + ox, top + oy, right - left,
		             bottom - top);
		return;
	}
	// On a parent-relative background the picture's transparent pixels are cleared to it, and
	// only the others are put, a run of each at a time.
	Display* display = fX.display();
	for (int row = top; row < bottom; row++) {
		const uint8* pixels = fPicture.data() + size_t(row) * size_t(fWidth) * 4;
		int start = left;
		while (start < right) {
			bool opaque = pixels[size_t(start) * 4 + 3] >= kOpaque;
			int end = start + 1;
			while (end < right && (pixels[size_t(end) * 4 + 3] >= kOpaque) == opaque)
				end++;
			if (opaque)
				fX.PutPixels(fSurface, fPicture.data(), fWidth * 4, start, row, start + ox, row + oy,
				             end - start, 1);
			else
				XClearArea(display, fWindow, start + ox, row + oy, unsigned(end - start), 1, False);
			start = end;
		}
	}
}

void TrayIcon::PaintSlot()
{
	if (fX.Lost() || fGone || !fHasPicture)
		return;
	// What a tray's resizes and mappings left there is not always the background yet.
	int ox = OffsetX(), oy = OffsetY();
	struct Strip {
		int x, y, w, h;
	} strips[] = {
	        {0, 0, fSlotWidth, oy},
	        {0, oy + fHeight, fSlotWidth, fSlotHeight - oy - fHeight},
	        {0, oy, ox, fHeight},
	        {ox + fWidth, oy, fSlotWidth - ox - fWidth, fHeight},
	};
	for (const Strip& strip : strips) {
		if (strip.w <= 0 || strip.h <= 0)
			continue;
		// The background of a window in a visual of alpha is transparent black, as the server
		// clears it.
		XClearArea(fX.display(), fWindow, strip.x, strip.y, unsigned(strip.w), unsigned(strip.h), False);
	}
	Paint(0, 0, fWidth, fHeight);
}

bool TrayIcon::Handle(const XEvent& event)
{
	// Only the server's own word changes what the icon knows of its place.
	bool fromServer = !event.xany.send_event;
	switch (event.type) {
	case Expose:
		if (event.xexpose.window != fWindow)
			return false;
		// The last of a series: the icon is small, and all of it goes at once.
		if (event.xexpose.count == 0)
			PaintSlot();
		return true;
	case ConfigureNotify:
		if (event.xconfigure.window != fWindow)
			return false;
		if (fromServer && (event.xconfigure.width != fSlotWidth || event.xconfigure.height != fSlotHeight)) {
			fSlotWidth = event.xconfigure.width;
			fSlotHeight = event.xconfigure.height;
			// Exposed again only where the server chooses, and only once mapped.
			PaintSlot();
		}
		return true;
	case ReparentNotify:
		if (event.xreparent.window != fWindow)
			return false;
		if (fromServer)
			fParent = event.xreparent.parent;
		break;
	case MapNotify:
		if (event.xmap.window != fWindow)
			return false;
		if (fromServer) {
			fMapped = true;
			PaintSlot();
		}
		break;
	case UnmapNotify:
		if (event.xunmap.window != fWindow)
			return false;
		if (fromServer)
			fMapped = false;
		break;
	case DestroyNotify:
		if (event.xdestroywindow.window != fWindow)
			return false;
		if (fromServer)
			fGone = true;
		break;
	default:
		return false;
	}
	if (Embedded())
		fWasEmbedded = true;
	return true;
}

} // namespace DeskbarHost
