/*
 * Runs dunst as the notification server of a private desktop and controls it through dunstctl. The
 * server must be started first, since the other calls are short programs run with the same
 * desktop's environment, through which they reach its bus. Results come back as parsed output or
 * as an assertion that carries dunstctl's own words.
 */
#include "Dunst.h"
#include "Deadlines.h"

#include "BusClient.h"

namespace acceptance {

testing::AssertionResult StartDunst(Desktop& desktop)
{
	// Bubbles stay until a person (or the test) closes them.
	std::string config = desktop.WriteFile("config/dunst/dunstrc", "[global]\n"
	                                                               "origin = bottom-right\n"
	                                                               "offset = 10x10\n"
	                                                               "font = DejaVu Sans 10\n"
	                                                               "[urgency_low]\ntimeout = 0\n"
	                                                               "[urgency_normal]\ntimeout = 0\n"
	                                                               "[urgency_critical]\ntimeout = 0\n");
	DesktopProgram& dunst = desktop.Start("dunst", {"/usr/bin/dunst", "-config", config});
	BusClient bus(desktop.BusAddress());
	// Owning the name shows that dunst is ready for notifications. The process is checked as well,
	// so a name held while this dunst has exited does not pass, and the log then explains why.
	if (!bus.AwaitOwner("org.freedesktop.Notifications", kStartDeadline) || !dunst.Running())
		return testing::AssertionFailure() << "dunst does not serve notifications:\n" << dunst.Log();
	return testing::AssertionSuccess();
}

std::optional<int> DunstDisplayed(const Desktop& desktop)
{
	ProcessResult count = desktop.Run({"/usr/bin/dunstctl", "count", "displayed"});
	// A failed dunstctl gives nullopt, which keeps it apart from a true count of 0 bubbles.
	if (!count.ExitedWith(0))
		return std::nullopt;
	return std::atoi(count.output.c_str());
}

std::vector<ServerNotification> DunstHistory(const Desktop& desktop)
{
	return ParseNotifications(desktop.Run({"/usr/bin/dunstctl", "history"}).output, "appname");
}

namespace {

// The arguments must not be empty, because the failure message names the first one.
testing::AssertionResult Dunstctl(const Desktop& desktop, const std::vector<std::string>& arguments)
{
	std::vector<std::string> argv = {"/usr/bin/dunstctl"};
	argv.insert(argv.end(), arguments.begin(), arguments.end());
	ProcessResult run = desktop.Run(argv);
	if (run.ExitedWith(0))
		return testing::AssertionSuccess();
	return testing::AssertionFailure()
	       << "dunstctl " << arguments[0] << " failed: " << run.output << run.error;
}

} // namespace

testing::AssertionResult DunstDefaultAction(const Desktop& desktop)
{
	// dunstctl counts positions from 0, so this acts on the first notification shown.
	return Dunstctl(desktop, {"action", "0"});
}

testing::AssertionResult DunstCloseAll(const Desktop& desktop)
{
	return Dunstctl(desktop, {"close-all"});
}

} // namespace acceptance
