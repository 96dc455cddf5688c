// A stand-in XEmbed tray for the tests: it takes the screen's _NET_SYSTEM_TRAY_S<n> selection,
// says so with a MANAGER message, and embeds every icon that asks to dock, side by side in its
// own window at the screen's bottom left. It prints "manager <window>" once it owns the
// selection and "docked <icon> <root x> <root y>" for each icon it shows; it ends on SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kIconSize = 16;
constexpr int kStep = 20;
constexpr long kRequestDock = 0;
constexpr long kEmbeddedNotify = 0;

int IgnoreErrors(Display*, XErrorEvent*)
{
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	Display* display = XOpenDisplay(argc > 1 ? argv[1] : nullptr);
	if (display == nullptr) {
		std::fprintf(stderr, "tray_manager: no display\n");
		return 1;
	}
	XSetErrorHandler(IgnoreErrors);
	int screen = DefaultScreen(display);
	Window root = RootWindow(display, screen);
	int height = kIconSize + 8;
	Window tray = XCreateSimpleWindow(display, root, 0, DisplayHeight(display, screen) - height, 200,
	                                  unsigned(height), 0, 0, 0x336699);
	XStoreName(display, tray, "stand-in tray");
	XSelectInput(display, tray, SubstructureNotifyMask);
	XMapWindow(display, tray);

	Atom selection = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
	Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
	Atom xembed = XInternAtom(display, "_XEMBED", False);
	XSetSelectionOwner(display, selection, tray, CurrentTime);
	if (XGetSelectionOwner(display, selection) != tray) {
		std::fprintf(stderr, "tray_manager: the selection is taken\n");
		return 1;
	}
	XEvent manager = {};
	manager.xclient.type = ClientMessage;
	manager.xclient.window = root;
	manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
	manager.xclient.format = 32;
	manager.xclient.data.l[0] = CurrentTime;
	manager.xclient.data.l[1] = long(selection);
	manager.xclient.data.l[2] = long(tray);
	XSendEvent(display, root, False, StructureNotifyMask, &manager);
	XSync(display, False);
	std::printf("manager %lu\n", tray);
	std::fflush(stdout);

	int docked = 0;
	for (;;) {
		XEvent event;
		XNextEvent(display, &event);
		if (event.type != ClientMessage || event.xclient.message_type != opcode ||
		    event.xclient.data.l[1] != kRequestDock)
			continue;
		Window icon = Window(event.xclient.data.l[2]);
		int x = 4 + kStep * docked++;
		XReparentWindow(display, icon, tray, x, 4);
		XResizeWindow(display, icon, kIconSize, kIconSize);
		XMapRaised(display, icon);
		XEvent notify = {};
		notify.xclient.type = ClientMessage;
		notify.xclient.window = icon;
		notify.xclient.message_type = xembed;
		notify.xclient.format = 32;
		notify.xclient.data.l[0] = CurrentTime;
		notify.xclient.data.l[1] = kEmbeddedNotify;
		notify.xclient.data.l[3] = long(tray);
		XSendEvent(display, icon, False, NoEventMask, &notify);
		XSync(display, False);
		int rootX = 0, rootY = 0;
		Window child;
		XTranslateCoordinates(display, icon, root, 0, 0, &rootX, &rootY, &child);
		std::printf("docked %lu %d %d\n", icon, rootX, rootY);
		std::fflush(stdout);
	}
}
