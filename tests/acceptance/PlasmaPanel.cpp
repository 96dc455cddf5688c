// KDE Plasma 5.27 as its session starts it on X: kded5, which hosts the StatusNotifierWatcher
// among its modules, then plasmashell with one panel of the system tray, which shows
// StatusNotifierItems, and the notifications applet, which owns the notification service (its
// popups, at the panel's corner). No clock, pager or task list: nothing moves in the panel but the
// tray and the notifications' bell. KWin manages the windows
// (WindowManagerKind::KWin), and the desktop's variables say it is a Plasma session.
#include "Panel.h"

#include "BusClient.h"

namespace acceptance {

namespace {

// The panel: the notifications applet at its start (the popups are its), the system tray, whose
// own containment holds no applet at all, and a spacer (at the screen's edge the tray's menus would
// open their submenus off the screen, as Qt finds no room beside them on Xvfb's screen). Applets in the tray,
// or items hidden behind its arrow, would move as a new item comes; known, the tray adds none of those it has
// by default.
std::string Applets(Edge edge)
{
	// Plasma's locations: 3 the top edge, 4 the bottom one.
	std::string location = edge == Edge::Top ? "3" : "4";
	std::string containment =
	        "activityId=\nformfactor=2\nimmutability=1\nlastScreen=0\nlocation=" + location +
	        "\nwallpaperplugin=org.kde.image\n";
	return "[Containments][1]\n" + containment + "plugin=org.kde.panel\n\n" +
	       "[Containments][1][Applets][2]\nimmutability=1\nplugin=org.kde.plasma.notifications\n\n"
	       "[Containments][1][Applets][3]\nimmutability=1\nplugin=org.kde.plasma.panelspacer\n\n"
	       "[Containments][1][Applets][4]\nimmutability=1\nplugin=org.kde.plasma.systemtray\n\n"
	       "[Containments][1][Applets][4][Configuration]\nSystrayContainmentId=5\n\n"
	       "[Containments][1][General]\nAppletOrder=2;4;3\n\n"
	       "[Containments][5]\n" +
	       containment +
	       "plugin=org.kde.plasma.private.systemtray\n\n"
	       "[Containments][5][General]\nextraItems=\n"
	       "knownItems=org.kde.plasma.notifications,org.kde.plasma.battery,org.kde.plasma.keyboardlayout,"
	       "org.kde.plasma.manage-inputmethod,org.kde.plasma.mediacontroller,org.kde.plasma.devicenotifier,"
	       "org.kde.plasma.clipboard,org.kde.plasma.volume\n";
}

} // namespace

testing::AssertionResult StartPlasma(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                     Panel* panel)
{
	desktop.WriteFile("config/plasma-org.kde.plasma.desktop-appletsrc", Applets(options.edge));
	BusClient bus(desktop.BusAddress());
	DesktopProgram& kded = desktop.Start("kded5", {"/usr/bin/kded5"});
	if (!bus.AwaitOwner("org.kde.StatusNotifierWatcher", kSessionStartDeadline))
		return testing::AssertionFailure() << "kded5 does not serve the StatusNotifierWatcher:\n"
		                                   << kded.Log();
	DesktopProgram& shell = desktop.Start("plasmashell", {"/usr/bin/plasmashell", "--no-respawn"});
	testing::AssertionResult ready =
	        AwaitPanel(desktop, screen, shell, options.statusNotifier, false, panel, kSessionStartDeadline);
	if (!ready)
		return ready;
	if (!bus.AwaitOwner("org.freedesktop.Notifications", kSessionStartDeadline))
		return testing::AssertionFailure() << "plasmashell does not serve notifications:\n" << shell.Log();
	return testing::AssertionSuccess();
}

} // namespace acceptance
