/*
 * Brings up a Wayland desktop from configuration files written into the test's desktop, and gives
 * tests its pixels and input. Start() comes first: it learns the compositor's socket name and sets
 * WAYLAND_DISPLAY, which grim, mako and wayvnc need to find sway. Screenshots come from running
 * grim for each look, notifications from makoctl, and clicks go through a VNC connection that
 * StartInput() opens. Each start waits for a sign that the program really serves, not just that it
 * runs.
 */
#include "Sway.h"
#include "Deadlines.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BusClient.h"
#include "Eventually.h"

namespace acceptance {

namespace {

// A port that nothing listens on now.
int FreePort()
{
	int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	int port = 0;
	// The port in the address is still 0, which asks the kernel to choose one; getsockname then
	// tells which. If either call fails, the result stays 0, which StartInput() reports.
	if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
	    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
		port = ntohs(address.sin_port);
	close(probe);
	return port;
}

} // namespace

testing::AssertionResult Sway::Start()
{
	std::string waybar = fDesktop.WriteFile(
	        "config/waybar/config",
	        R"({"layer": "top", "position": "top", "height": 30, "modules-left": [], "modules-center": [],
 "modules-right": ["tray"], "tray": {"icon-size": 24, "spacing": 4}}
)");
	std::string style = fDesktop.WriteFile("config/waybar/style.css",
	                                       "* { font-family: \"DejaVu Sans\"; font-size: 12px; border: none; "
	                                       "border-radius: 0; }\n"
	                                       "window#waybar { background: #303030; color: #ffffff; }\n");
	// sway names its sockets to what it starts: a line of them in a file tells the test.
	std::string names = fDesktop.Path("runtime/sway-names");
	// The name is written to a second file and moved into place, so the polling below finds either
	// no file or a complete one. Sway starts waybar from this same configuration, so waybar's two
	// files must be written before.
	std::string config = fDesktop.WriteFile("config/sway/config",
	                                        "output HEADLESS-1 resolution 1280x800\n"
	                                        "xwayland disable\n"
	                                        // The pointer's picture is drawn into the screenshots: hidden
	                                        // while it rests, it is in no picture the tests compare.
	                                        "seat * hide_cursor 100\n"
	                                        "exec sh -c 'printf \"%s\\n\" \"$WAYLAND_DISPLAY\" > " +
	                                                names + ".new && mv " + names + ".new " + names +
	                                                "'\n"
	                                                "exec waybar -c " +
	                                                waybar + " -s " + style + "\n");
	// Lets wlroots start without a screen, without input devices and without a GPU.
	fSway = &fDesktop.Start(
	        "sway", {"/usr/bin/sway", "-c", config},
	        {{"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"}});
	std::string display;
	// The wait also ends when sway dies, so that a failed start is reported at once and not after
	// the whole deadline; hence the second check of Running().
	if (!Eventually([&] { return !(display = ReadFile(names)).empty() || !fSway->Running(); }, kStartDeadline,
	                20ms) ||
	    !fSway->Running())
		return testing::AssertionFailure() << "sway did not start:\n" << fSway->Log();
	// Cuts the newline that printf added: in "wayland-1\n" the last other character is at 8, so
	// everything from 9 goes.
	display.erase(display.find_last_not_of('\n') + 1);
	fDesktop.SetVariable("WAYLAND_DISPLAY", display);
	BusClient bus(fDesktop.BusAddress());
	if (!bus.AwaitOwner("org.kde.StatusNotifierWatcher", kStartDeadline))
		return testing::AssertionFailure() << "waybar's tray did not start:\n" << fSway->Log();
	// The bar drawn: its background colour across the top.
	auto drawn = [&](const Picture& bar) { return bar.Share(0x303030) > 0.9; };
	// The colour must match the background in the style sheet above. Of the bar's 1280 x 30 =
	// 38400 pixels, more than 34560 must have it, which leaves room for what the tray draws.
	if (!AwaitPicture(Looker(), Bar(), drawn, kStartDeadline))
		return testing::AssertionFailure() << "waybar is not on the screen:\n" << fSway->Log();
	return testing::AssertionSuccess();
}

Picture Sway::Shot(const Rect& area)
{
	// The geometry is written as grim expects it: the bar's area becomes "0,0 1280x30".
	ProcessResult grim = fDesktop.Run({"/usr/bin/grim", "-t", "ppm", "-g",
	                                   std::to_string(area.x) + "," + std::to_string(area.y) + " " +
	                                           std::to_string(area.width) + "x" + std::to_string(area.height),
	                                   "-"});
	std::optional<Picture> picture = ReadPpm(grim.output);
	// Output that isn't a readable picture gives an empty Picture, not a failure.
	if (!picture)
		return {};
	// Moves the picture to its place on the output, so that areas found in it are screen
	// coordinates a test can click.
	picture->area.x = area.x;
	picture->area.y = area.y;
	return *picture;
}

Look Sway::Looker()
{
	// The look holds a pointer to this Sway, which must outlive it.
	return [this](const Rect& area) { return Shot(area); };
}

testing::AssertionResult Sway::StartMako()
{
	// A timeout of 0 keeps notifications up until something dismisses them, so a test can list or
	// invoke them without racing a clock.
	std::string config = fDesktop.WriteFile("config/mako/config",
	                                        "font=DejaVu Sans 10\ndefault-timeout=0\nanchor=bottom-right\n");
	DesktopProgram& mako = fDesktop.Start("mako", {"/usr/bin/mako", "--config", config});
	BusClient bus(fDesktop.BusAddress());
	if (!bus.AwaitOwner("org.freedesktop.Notifications", kStartDeadline) || !mako.Running())
		return testing::AssertionFailure() << "mako does not serve notifications:\n" << mako.Log();
	return testing::AssertionSuccess();
}

std::vector<ServerNotification> Sway::MakoNotifications()
{
	return ParseNotifications(fDesktop.Run({"/usr/bin/makoctl", "list"}).output, "app-name");
}

testing::AssertionResult Sway::MakoInvoke()
{
	ProcessResult run = fDesktop.Run({"/usr/bin/makoctl", "invoke"});
	if (run.ExitedWith(0))
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "makoctl invoke failed: " << run.output << run.error;
}

testing::AssertionResult Sway::StartInput()
{
	int port = FreePort();
	if (port == 0)
		return testing::AssertionFailure() << "no free port for wayvnc";
	DesktopProgram& vnc = fDesktop.Start("wayvnc", {"/usr/bin/wayvnc", "127.0.0.1", std::to_string(port)});
	// It listens once it has the output; until then a connection is refused.
	bool connected = Eventually(
	        [&] {
		        // Each try makes a new client in place of the refused one. Input() dereferences
		        // this pointer, so StartInput() must come before it.
		        fInput = std::make_unique<RfbClient>(port);
		        return fInput->Connected() || !vnc.Running();
	        },
	        kStartDeadline, 50ms);
	// The wait also ends when wayvnc exits, so its state is checked again here, and its log goes
	// into the message.
	if (!connected || !vnc.Running())
		return testing::AssertionFailure() << "cannot reach wayvnc: " << fInput->Connected().message() << "\n"
		                                   << vnc.Log();
	return testing::AssertionSuccess();
}

} // namespace acceptance
