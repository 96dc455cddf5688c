// GNOME Shell 43 on X (never in Wayland mode, whose XWayland would take display numbers and
// sockets of other servers) with Debian's AppIndicator extension, which owns the
// StatusNotifierWatcher and shows the items at the right of the top bar. The shell draws the bar
// in its own stage, so the Panel is that part of the screen; the shell is also the window
// manager (WindowManagerKind::Shell). It wants a system bus and dconf: the desktop must have a
// system bus, GSETTINGS_BACKEND=dconf, and ca.desrt.dconf and org.gnome.Shell.Notifications
// activatable (the latter serves org.freedesktop.Notifications for the shell's banners).
#include "Panel.h"

#include "BusClient.h"
#include "Eventually.h"
#include "Looking.h"

namespace acceptance {

namespace {

constexpr const char* kExtension = "ubuntu-appindicators@ubuntu.com";
// The top bar's height at the default scale.
constexpr int kBarHeight = 32;

testing::AssertionResult Set(Desktop& desktop, const std::string& schema, const std::string& key,
                             const std::string& value)
{
	ProcessResult set = desktop.Run({"/usr/bin/gsettings", "set", schema, key, value});
	if (set.ExitedWith(0))
		return testing::AssertionSuccess();
	return testing::AssertionFailure()
	       << "gsettings set " << schema << " " << key << " failed: " << set.output << set.error;
}

} // namespace

testing::AssertionResult StartGnomeShell(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                         Panel* panel)
{
	// In the desktop's own dconf, before the shell reads it: the extension on, and no
	// animations, so that a menu or a banner is where it goes once it is there at all.
	for (const auto& [schema, key, value] :
	     {std::tuple<std::string, std::string, std::string>{"org.gnome.shell", "enabled-extensions",
	                                                        std::string("['") + kExtension + "']"},
	      {"org.gnome.desktop.interface", "enable-animations", "false"}}) {
		testing::AssertionResult set = Set(desktop, schema, key, value);
		if (!set)
			return set;
	}
	DesktopProgram& shell = desktop.Start("gnome-shell", {"/usr/bin/gnome-shell", "--x11", "--replace"});
	panel->name = shell.Name();
	panel->program = &shell;
	BusClient bus(desktop.BusAddress());
	for (const char* name : {"org.gnome.Shell", "org.kde.StatusNotifierWatcher"}) {
		if (!bus.AwaitOwner(name, kSessionStartDeadline) || !shell.Running())
			return testing::AssertionFailure() << "gnome-shell does not serve " << name << ":\n"
			                                   << shell.Log();
	}
	if (!options.statusNotifier)
		return testing::AssertionFailure() << "the extension always serves the watcher";
	// What a GNOME session starts beside the shell: the server of the notifications that the shell
	// shows.
	if (!bus.StartService("org.gnome.Shell.Notifications") ||
	    !bus.AwaitOwner("org.freedesktop.Notifications", kSessionStartDeadline))
		return testing::AssertionFailure() << "org.gnome.Shell.Notifications does not serve notifications";
	// The shell starts in the overview; a person leaves it with Escape. Without animations the
	// desktop is then there at once; the bar's right half holds the status icons (the clock in the
	// middle stays out of it).
	Rect size = screen.Size();
	Rect below = {0, kBarHeight, size.width, size.height - kBarHeight};
	std::optional<Picture> overview = AwaitStill(screen.Looker(), below, 1s, kSessionStartDeadline);
	if (!overview)
		return testing::AssertionFailure() << "the overview keeps changing";
	screen.Key("Escape");
	if (!AwaitChange(screen.Looker(), *overview, kAnswerDeadline))
		return testing::AssertionFailure() << "Escape does not leave the overview";
	panel->window = 0;
	panel->drawn = {size.width / 2 + 60, 0, size.width / 2 - 60, kBarHeight};
	return testing::AssertionSuccess();
}

} // namespace acceptance
