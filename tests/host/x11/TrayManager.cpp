// A stand-in XEmbed tray for the tests: it takes the screen's _NET_SYSTEM_TRAY_S<n> selection,
// says so with a MANAGER message, and embeds every icon that asks to dock, side by side in its
// own window (background 0x336699) at the screen's bottom left, each in a slot of 16 by 16 until
// told otherwise.
//
//   tray_manager DISPLAY [--argb] [--ignore N] [--release N]
//
// --argb asks icons for a visual with alpha (_NET_SYSTEM_TRAY_VISUAL); --ignore N leaves the
// first N dock requests unanswered; --release N lets go of each of the first N icons once it
// has embedded it (back to the root, unmapped), as a tray that drops an icon does. The line
// "slot W H" on standard input gives every docked icon a slot of that size.
//
// It prints "manager <window>" once it owns the selection, "request <icon>" for each dock request,
// "docked <icon> <root x> <root y>" for each icon it shows and "released <icon>" for each one it
// lets go of; it ends on SIGTERM or at the end of its input.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kStep = 50;
constexpr int kTrayHeight = 72;
constexpr long kRequestDock = 0;
constexpr long kEmbeddedNotify = 0;

int IgnoreErrors(Display*, XErrorEvent*)
{
	return 0;
}

void Say(const std::string& line)
{
	std::printf("%s\n", line.c_str());
	std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
	Display* display = XOpenDisplay(argc > 1 ? argv[1] : nullptr);
	if (display == nullptr) {
		std::fprintf(stderr, "tray_manager: no display\n");
		return 1;
	}
	bool argb = false;
	int ignore = 0, release = 0;
	for (int i = 2; i < argc; i++) {
		if (std::strcmp(argv[i], "--argb") == 0)
			argb = true;
		else if (std::strcmp(argv[i], "--ignore") == 0 && i + 1 < argc)
			ignore = std::atoi(argv[++i]);
		else if (std::strcmp(argv[i], "--release") == 0 && i + 1 < argc)
			release = std::atoi(argv[++i]);
	}
	XSetErrorHandler(IgnoreErrors);
	int screen = DefaultScreen(display);
	Window root = RootWindow(display, screen);
	Window tray = XCreateSimpleWindow(display, root, 0, DisplayHeight(display, screen) - kTrayHeight, 400,
	                                  unsigned(kTrayHeight), 0, 0, 0x336699);
	XStoreName(display, tray, "stand-in tray");
	XSelectInput(display, tray, SubstructureNotifyMask);
	XMapWindow(display, tray);

	Atom selection = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
	Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
	Atom xembed = XInternAtom(display, "_XEMBED", False);
	if (argb) {
		XVisualInfo wanted = {};
		wanted.screen = screen;
		wanted.depth = 32;
		wanted.c_class = TrueColor;
		int count = 0;
		XVisualInfo* found = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask,
		                                    &wanted, &count);
		if (found == nullptr || count == 0) {
			std::fprintf(stderr, "tray_manager: no visual with alpha\n");
			return 1;
		}
		long id = long(found[0].visualid);
		XChangeProperty(display, tray, XInternAtom(display, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID,
		                32, PropModeReplace, reinterpret_cast<unsigned char*>(&id), 1);
		XFree(found);
	}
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
	Say("manager " + std::to_string(tray));

	int slotWidth = 16, slotHeight = 16;
	std::vector<Window> docked;
	std::string input;
	for (;;) {
		if (XPending(display) == 0) {
			pollfd entries[2] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
			if (poll(entries, 2, -1) < 0)
				continue;
			if (entries[1].revents != 0) {
				char bytes[256];
				ssize_t got = read(0, bytes, sizeof(bytes));
				if (got <= 0)
					return 0;
				input.append(bytes, size_t(got));
				size_t end;
				while ((end = input.find('\n')) != std::string::npos) {
					std::string line = input.substr(0, end);
					input.erase(0, end + 1);
					if (std::sscanf(line.c_str(), "slot %d %d", &slotWidth, &slotHeight) == 2) {
						for (Window icon : docked)
							XResizeWindow(display, icon, unsigned(slotWidth), unsigned(slotHeight));
						XSync(display, False);
						Say("slot " + std::to_string(slotWidth) + " " + std::to_string(slotHeight));
					}
				}
			}
			continue;
		}
		XEvent event;
		XNextEvent(display, &event);
		if (event.type != ClientMessage || event.xclient.message_type != opcode ||
		    event.xclient.data.l[1] != kRequestDock)
			continue;
		Window icon = Window(event.xclient.data.l[2]);
		Say("request " + std::to_string(icon));
		if (ignore > 0) {
			ignore--;
			continue;
		}
		int x = 4 + kStep * int(docked.size());
		XReparentWindow(display, icon, tray, x, 4);
		XResizeWindow(display, icon, unsigned(slotWidth), unsigned(slotHeight));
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
		Say("docked " + std::to_string(icon) + " " + std::to_string(rootX) + " " + std::to_string(rootY));
		if (release > 0) {
			release--;
			XUnmapWindow(display, icon);
			XReparentWindow(display, icon, root, 0, 0);
			XSync(display, False);
			Say("released " + std::to_string(icon));
			continue;
		}
		docked.push_back(icon);
	}
}
