// The replicant's icon in the XEmbed trays that people use, as Debian packages them: trayer,
// tint2 and xfce4-panel's systray (on a private bus that keeps it from being a
// StatusNotifierWatcher, so that it is an XEmbed tray alone), each under openbox on an Xvfb of
// the test's own, configured from files the test writes in its folder and stopped by pid. What a
// person sees is read back from the screen: the icon on the screen, its picture centred in the
// tray's slot and the tray's own background around it and through it; and the icon still docked
// after events that another client forges.
#include "DisplayHostFixture.h"
#include "Eventually.h"
#include "TestFolders.h"

#include <sys/stat.h>

#include <functional>

namespace {

using namespace display_test;

class RealTrayTest : public DisplayHostTest {
protected:
	void TearDown() override
	{
		// The host first, then the desktop's programs in the reverse order of their start.
		TrayFixture::TearDown();
		while (!fPrograms.empty())
			fPrograms.pop_back();
		DisplayHostTest::TearDown();
	}

	// What every program of the desktop sees: the test's display and folders, a session bus of
	// the test's own or one that is nowhere (so that nobody starts one), no session manager.
	std::map<std::string, std::string> Desktop() const
	{
		return {
		        {"DISPLAY", fServer->Name()},
		        {"HOME", fFolder + "/home"},
		        {"XDG_CONFIG_HOME", fFolder + "/config"},
		        {"XDG_CACHE_HOME", fFolder + "/cache"},
		        {"XDG_RUNTIME_DIR", fFolder + "/home"},
		        {"DBUS_SESSION_BUS_ADDRESS", fBus.empty() ? "unix:path=" + fFolder + "/no-bus" : fBus},
		        {"NO_AT_BRIDGE", "1"},
		        {"SESSION_MANAGER", ""},
		};
	}

	Subprocess& Start(const std::vector<std::string>& argv)
	{
		fPrograms.push_back(std::make_unique<Subprocess>(
		        argv, SubprocessOptions{.environment = Desktop(), .ownProcessGroup = true}));
		return *fPrograms.back();
	}

	// Whether some client owns the selection, within the deadline.
	bool AwaitOwner(const char* selection, std::chrono::milliseconds timeout = 20s)
	{
		Atom atom = XInternAtom(fClient->display(), selection, False);
		return Eventually([&] { return XGetSelectionOwner(fClient->display(), atom) != 0; }, timeout,
		                  std::chrono::milliseconds(20));
	}

	void StartWindowManager()
	{
		Start({OPENBOX, "--sm-disable"});
		ASSERT_TRUE(AwaitOwner("WM_S0")) << "openbox did not start";
	}

	void StartTrayer()
	{
		Start({TRAYER, "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
		       "--SetDockType", "true", "--transparent", "true", "--alpha", "0", "--tint", "0x3060a0"});
	}

	void StartTint2()
	{
		WriteFile(fFolder + "/tint2rc", "panel_items = S\n"
		                                "systray = 1\n"
		                                "systray_icon_size = 22\n"
		                                "panel_size = 100% 30\n"
		                                "panel_position = bottom center horizontal\n"
		                                "rounded = 0\n"
		                                "border_width = 0\n"
		                                "background_color = #3060a0 100\n"
		                                "border_color = #000000 0\n"
		                                "panel_background_id = 1\n");
		Start({TINT2, "-c", fFolder + "/tint2rc"});
	}

	// xfce4-panel with a separator and its systray plug-in, on a bus of its own that refuses it
	// the StatusNotifierWatcher's name, with its settings daemon started by the test.
	void StartXfcePanel()
	{
		WriteFile(fFolder + "/bus.conf",
		          R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" + fFolder +
		                  R"(/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
    <deny own="org.kde.StatusNotifierWatcher"/>
  </policy>
</busconfig>
)");
		Subprocess& bus = Start({DBUS_DAEMON, "--config-file=" + fFolder + "/bus.conf", "--nofork",
		                         "--nopidfile", "--print-address=1"});
		std::optional<std::string> address =
		        bus.NextLine([](const std::string& line) { return !line.empty(); });
		ASSERT_TRUE(address) << bus.ErrorText();
		fBus = *address;
		mkdir((fFolder + "/config").c_str(), 0700);
		mkdir((fFolder + "/config/xfce4").c_str(), 0700);
		mkdir((fFolder + "/config/xfce4/xfconf").c_str(), 0700);
		mkdir((fFolder + "/config/xfce4/xfconf/xfce-perchannel-xml").c_str(), 0700);
		WriteFile(fFolder + "/config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml",
		          R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array"><value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="32"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/><value type="int" value="2"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator"><property name="expand" type="bool" value="true"/></property>
    <property name="plugin-2" type="string" value="systray"><property name="square-icons" type="bool" value="true"/></property>
  </property>
</channel>
)");
		Start({XFCONFD});
		Start({XFCE4_PANEL});
	}

	// The icon's window, once a tray shows it.
	std::optional<Window> AwaitIcon()
	{
		return fClient->AwaitWindow(
		        [&](Window window) {
			        return fClient->TitleOf(window) == "Newsperch View" &&
			               fClient->ParentOf(window) != fClient->Root();
		        },
		        20s);
	}

	std::vector<std::unique_ptr<Subprocess>> fPrograms;
	std::string fBus;
};

// Whether `shown`, the slot of an icon as the screen shows it, holds the program's picture
// centred and the tray's background (the colour of its top-left pixel, which the picture never
// covers) everywhere else.
bool CentredOnTheTray(const Image& shown, const std::vector<bool>& mask, std::string* why)
{
	int ox = (shown.width - 16) / 2, oy = (shown.height - 16) / 2;
	uint32_t tray = shown.At(0, 0);
	for (int y = 0; y < shown.height; y++) {
		for (int x = 0; x < shown.width; x++) {
			int px = x - ox, py = y - oy;
			bool drawn = px >= 0 && py >= 0 && px < 16 && py < 16 && mask[size_t(py * 16 + px)];
			if (drawn == (shown.At(x, y) == tray)) {
				*why = "the pixel at " + std::to_string(x) + "," + std::to_string(y) + " of the " +
				       std::to_string(shown.width) + "x" + std::to_string(shown.height) + " slot is " +
				       (drawn ? "the tray's" : "drawn");
				return false;
			}
		}
	}
	return true;
}

TEST_F(RealTrayTest, TheIconShowsCentredOnTheTraysOwnBackground)
{
	std::vector<bool> mask = IconMask();
	ASSERT_EQ(mask.size(), 256u);
	StartWindowManager();
	// One host for every tray: each tray that comes takes the icon from the host's own window.
	StartDisplayHost();
	AddReplicant();
	struct Case {
		const char* tray;
		std::function<void()> start;
	} cases[] = {
	        {"trayer", [&] { StartTrayer(); }},
	        {"tint2", [&] { StartTint2(); }},
	        {"xfce4-panel", [&] { StartXfcePanel(); }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.tray);
		size_t before = fPrograms.size();
		c.start();
		ASSERT_TRUE(AwaitOwner("_NET_SYSTEM_TRAY_S0")) << c.tray << " took no tray selection";
		std::optional<Window> icon = AwaitIcon();
		ASSERT_TRUE(icon) << "no tray shows the icon";
		Geometry at;
		std::string why;
		EXPECT_TRUE(Eventually(
		        [&] {
			        at = fClient->GeometryOf(*icon);
			        // On the screen, in a slot that the whole picture fits.
			        if (at.width < 16 || at.height < 16 || at.x < 0 || at.y < 0 || at.x + at.width > 640 ||
			            at.y + at.height > 480) {
				        why = "the icon is " + std::to_string(at.width) + "x" + std::to_string(at.height) +
				              " at " + std::to_string(at.x) + "," + std::to_string(at.y);
				        return false;
			        }
			        return CentredOnTheTray(fClient->Grab(fClient->Root(), at.x, at.y, at.width, at.height),
			                                mask, &why);
		        },
		        10s, 50ms))
		        << why;
		int left = std::max(0, at.x - 24), top = std::max(0, at.y - 6);
		int right = std::min(640, at.x + at.width + 24), bottom = std::min(480, at.y + at.height + 6);
		Keep((std::string(c.tray) + ".png").c_str(),
		     fClient->Grab(fClient->Root(), left, top, right - left, bottom - top), 6);

		// The tray goes, with whatever it needed; the host shows its own window until the next.
		while (fPrograms.size() > before)
			fPrograms.pop_back();
		fBus.clear();
		ASSERT_TRUE(fClient->AwaitWindow("Deskbar"));
	}
}

TEST_F(RealTrayTest, EventsThatAnotherClientForgesLeaveTheIconInTrayer)
{
	StartWindowManager();
	StartTrayer();
	ASSERT_TRUE(AwaitOwner("_NET_SYSTEM_TRAY_S0"));
	StartDisplayHost();
	AddReplicant();
	std::optional<Window> icon = AwaitIcon();
	ASSERT_TRUE(icon);
	Display* display = fClient->display();
	Window root = fClient->Root();
	Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
	Window manager = XGetSelectionOwner(display, selection);
	Window socket = fClient->ParentOf(*icon);
	for (int i = 0; i < 2000; i++) {
		XEvent gone = {};
		gone.xdestroywindow.type = DestroyNotify;
		gone.xdestroywindow.event = root;
		gone.xdestroywindow.window = manager;
		XSendEvent(display, root, False, StructureNotifyMask | SubstructureNotifyMask, &gone);
		XEvent taken = {};
		taken.xclient.type = ClientMessage;
		taken.xclient.window = root;
		taken.xclient.message_type = XInternAtom(display, "MANAGER", False);
		taken.xclient.format = 32;
		taken.xclient.data.l[1] = long(selection);
		taken.xclient.data.l[2] = long(manager);
		XSendEvent(display, root, False, StructureNotifyMask, &taken);
	}
	fClient->Sync();
	// The host takes the server's events in order: once it has opened the menu of a click
	// after the forgeries, it has been through all of them.
	Geometry at = fClient->GeometryOf(*icon);
	fClient->Click(at.x + at.width / 2, at.y + at.height / 2, 3);
	Await({"menu"});
	fClient->Key("Escape");
	EXPECT_EQ(fClient->ParentOf(*icon), socket);
	EXPECT_TRUE(fClient->IsShown(*icon));
	// Trayer made one socket for one icon.
	Window parent = fClient->ParentOf(socket);
	Window rootReturn, parentReturn;
	Window* children = nullptr;
	unsigned count = 0;
	ASSERT_TRUE(XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count));
	if (children != nullptr)
		XFree(children);
	EXPECT_LE(count, 2u);

	// A tray that really comes after the first has gone takes the icon.
	fPrograms.pop_back();
	ASSERT_TRUE(fClient->AwaitWindow("Deskbar"));
	StartTrayer();
	EXPECT_TRUE(AwaitIcon());
	EXPECT_TRUE(fClient->AwaitNoWindow("Deskbar"));
}

} // namespace
