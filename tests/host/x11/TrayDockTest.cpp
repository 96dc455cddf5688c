// The replicant's icon in an XEmbed tray, as the whole host docks it in the stand-in tray: the
// picture centred in whatever slot the tray gives, the tray's background around it and through
// its transparent pixels (on a parent-relative background, or in a visual with alpha where the
// tray asks for one), events that another client forges, and trays that do not embed it.
#include "DisplayHostFixture.h"
#include "Eventually.h"

// Xlib's macros after every header of ours.
#include "x11/TrayDock.h"

#include <X11/Xutil.h>

namespace {

using namespace display_test;
using DeskbarHost::TrayDock;

constexpr uint32_t kTrayBackground = 0x336699;

class TrayDockTest : public DisplayHostTest {
protected:
	// Gives the docked icons a slot of this size and waits until the stand-in has.
	void SetSlot(int width, int height)
	{
		std::string line = "slot " + std::to_string(width) + " " + std::to_string(height);
		ASSERT_TRUE(fManager->WriteLine(line));
		ASSERT_TRUE(fManager->NextLine([&](const std::string& said) { return said == line; }));
	}

	size_t Requests() const
	{
		size_t count = 0;
		for (const std::string& line : fManager->OutputLines())
			count += line.rfind("request ", 0) == 0;
		return count;
	}

	Window TrayWindow() const { return Window(std::stoul(Fields(fManager->OutputLines().front())[1])); }
};

// Whether the icon's window shows the program's picture centred in the width by height slot and
// the tray's background everywhere else: the background colour on a parent-relative background,
// alpha 0 in a visual with alpha.
bool Centred(const Image& shown, int width, int height, bool alpha, const std::vector<bool>& mask,
             std::string* why)
{
	if (shown.width != width || shown.height != height) {
		*why = "a slot of " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
		return false;
	}
	int ox = (width - 16) / 2, oy = (height - 16) / 2;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			int px = x - ox, py = y - oy;
			bool drawn = px >= 0 && py >= 0 && px < 16 && py < 16 && mask[size_t(py * 16 + px)];
			bool background = alpha ? shown.AlphaAt(x, y) == 0 : shown.At(x, y) == kTrayBackground;
			if (drawn == background || (alpha && drawn && shown.AlphaAt(x, y) != 255)) {
				*why = "the pixel at " + std::to_string(x) + "," + std::to_string(y) + " is " +
				       (background ? "the tray's" : "drawn");
				return false;
			}
		}
	}
	return true;
}

TEST_F(TrayDockTest, ThePictureIsCentredInTheSlotOnTheTraysOwnBackground)
{
	std::vector<bool> mask = IconMask();
	ASSERT_EQ(mask.size(), 256u);
	StartDisplayHost();
	AddReplicant();
	struct Case {
		const char* what;
		std::vector<std::string> options;
		bool alpha;
	} cases[] = {
	        {"the default visual, on a background that is the tray's", {}, false},
	        {"the visual with alpha that the tray asks for", {"--argb"}, true},
	};
	const std::pair<int, int> slots[] = {{16, 16}, {22, 22}, {24, 32}, {40, 20}, {12, 12}, {22, 22}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		fManager.reset();
		StartManager(c.options);
		ASSERT_TRUE(AwaitDocked());
		// What GTK and Qt trays size the icon by, and whose icon it is.
		XSizeHints hints;
		long supplied = 0;
		ASSERT_TRUE(XGetWMNormalHints(fClient->display(), fIcon, &hints, &supplied));
		EXPECT_EQ(hints.flags & (PMinSize | PBaseSize), PMinSize | PBaseSize);
		EXPECT_EQ(std::vector<int>({hints.min_width, hints.min_height, hints.base_width, hints.base_height}),
		          std::vector<int>({16, 16, 16, 16}));
		XClassHint classHint;
		ASSERT_TRUE(XGetClassHint(fClient->display(), fIcon, &classHint));
		EXPECT_STREQ(classHint.res_name, "newsperch");
		EXPECT_STREQ(classHint.res_class, "Newsperch");
		XFree(classHint.res_name);
		XFree(classHint.res_class);

		for (auto [width, height] : slots) {
			SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
			SetSlot(width, height);
			std::string why;
			EXPECT_TRUE(fClient->AwaitImage(fIcon, [&](const Image& shown) {
				return Centred(shown, width, height, c.alpha, mask, &why);
			})) << why;
		}
	}
}

TEST_F(TrayDockTest, EventsThatAnotherClientForgesLeaveTheIconDocked)
{
	std::vector<bool> mask = IconMask();
	StartManager();
	StartDisplayHost();
	AddReplicant();
	ASSERT_TRUE(AwaitDocked());
	Window tray = TrayWindow();
	Display* display = fClient->display();
	Window root = fClient->Root();
	for (int i = 0; i < 2000; i++) {
		// "The tray manager has gone" and "a tray manager has come", to every structure listener
		// of the root; "your icon has gone", "it is back on the root" and "it is unmapped", to the
		// icon.
		XEvent gone = {};
		gone.xdestroywindow.type = DestroyNotify;
		gone.xdestroywindow.event = root;
		gone.xdestroywindow.window = tray;
		XSendEvent(display, root, False, StructureNotifyMask | SubstructureNotifyMask, &gone);
		XEvent manager = {};
		manager.xclient.type = ClientMessage;
		manager.xclient.window = root;
		manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
		manager.xclient.format = 32;
		manager.xclient.data.l[1] = long(XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False));
		manager.xclient.data.l[2] = long(root);
		XSendEvent(display, root, False, StructureNotifyMask, &manager);
		XEvent icon = {};
		icon.xdestroywindow.type = DestroyNotify;
		icon.xdestroywindow.event = icon.xdestroywindow.window = fIcon;
		XSendEvent(display, fIcon, False, NoEventMask, &icon);
		XEvent reparent = {};
		reparent.xreparent.type = ReparentNotify;
		reparent.xreparent.event = reparent.xreparent.window = fIcon;
		reparent.xreparent.parent = root;
		XSendEvent(display, fIcon, False, NoEventMask, &reparent);
		XEvent unmap = {};
		unmap.xunmap.type = UnmapNotify;
		unmap.xunmap.event = unmap.xunmap.window = fIcon;
		XSendEvent(display, fIcon, False, NoEventMask, &unmap);
	}
	fClient->Sync();
	// The host takes the server's events in order: once it shows the icon in a slot given after
	// the forgeries, it has been through all of them.
	SetSlot(22, 22);
	std::string why;
	EXPECT_TRUE(fClient->AwaitImage(fIcon, [&](const Image& shown) {
		return Centred(shown, 22, 22, false, mask, &why);
	})) << why;
	EXPECT_EQ(Requests(), 1u);
	EXPECT_EQ(fClient->ParentOf(fIcon), tray);
	EXPECT_TRUE(fClient->IsShown(fIcon));
	EXPECT_FALSE(fClient->AwaitWindow("Deskbar", 100ms));
}

TEST_F(TrayDockTest, ADockRequestThatDoesNotWorkIsMadeAgainAFewTimes)
{
	StartDisplayHost();
	AddReplicant();
	const auto kLongest = std::chrono::duration_cast<std::chrono::milliseconds>(TrayDock::kEmbedWait) *
	                      (TrayDock::kDockTries + 2);
	struct Case {
		const char* what;
		std::vector<std::string> options;
		// The dock requests that the stand-in gets; whether it shows the icon in the end.
		size_t requests;
		bool docked;
	} cases[] = {
	        {"a tray that misses the first request", {"--ignore", "1"}, 2, true},
	        {"a tray that lets go of the first icon", {"--release", "1"}, 2, true},
	        {"a tray that never embeds the icon", {"--ignore", "100"}, size_t(TrayDock::kDockTries), false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		fManager.reset();
		ASSERT_TRUE(fClient->AwaitWindow("Deskbar"));
		StartManager(c.options);
		// The icon that the stand-in has docked last and not let go of.
		auto docked = [&] {
			Window icon = 0;
			for (const std::string& line : fManager->OutputLines()) {
				std::vector<std::string> fields = Fields(line);
				if (fields.size() >= 2 && fields[0] == "docked")
					icon = Window(std::stoul(fields[1]));
				else if (fields.size() >= 2 && fields[0] == "released" &&
				         Window(std::stoul(fields[1])) == icon)
					icon = 0;
			}
			return icon;
		};
		if (c.docked) {
			EXPECT_TRUE(Eventually(
			        [&] {
				        Window icon = docked();
				        return icon != 0 && fClient->IsShown(icon);
			        },
			        kLongest))
			        << fManager->OutputText();
			EXPECT_TRUE(fClient->AwaitNoWindow("Deskbar"));
		} else {
			EXPECT_TRUE(fHost->WaitForError("did not embed", kLongest)) << fHost->ErrorText();
			EXPECT_TRUE(fClient->AwaitWindow("Deskbar"));
		}
		EXPECT_EQ(Requests(), c.requests) << fManager->OutputText();
	}
}

} // namespace
