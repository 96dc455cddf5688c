/*
 * Decides when a started panel is ready and where on the screen it is. AwaitPanel fills the
 * Panel's name and program, then polls for the window and the roles asked for, noting in `missing`
 * what is still absent. Area asks the screen anew at each call, so its answer follows a window
 * that moves or grows.
 */
#include "Panel.h"
#include "Deadlines.h"

#include <sstream>

#include "BusClient.h"
#include "Eventually.h"

namespace acceptance {

Rect Panel::Area(Screen& screen) const
{
	if (window == 0)
		return drawn;
	std::optional<Rect> at = screen.Viewable(window);
	if (!at)
		return {};
	// A tray 48 pixels wide on a screen 1280 wide gives a rectangle from 0 to 1280 at the tray's
	// own rows.
	if (sizedToItsIcons)
		return {0, at->y, screen.Size().width, at->height};
	return *at;
}

testing::AssertionResult AwaitPanel(Desktop& desktop, Screen& screen, DesktopProgram& program,
                                    bool statusNotifier, bool xembedTray, Panel* panel,
                                    std::chrono::milliseconds timeout)
{
	panel->name = program.Name();
	panel->program = &program;
	BusClient bus(desktop.BusAddress());
	std::string missing;
	bool ready = Eventually(
	        [&] {
		        // Ends the wait at once when the program has died; the check after the wait tells
		        // this from being ready.
		        if (!program.Running())
			        return true;
		        // Emptied each round, so the failure message names only what the last look lacked.
		        missing.clear();
		        // Looked for anew each time: a panel may replace its window while it starts.
		        panel->window = 0;
		        for (WindowId window : screen.WindowsOfType({"_NET_WM_WINDOW_TYPE_DOCK"})) {
			        std::vector<long> pid = screen.Cardinals(window, "_NET_WM_PID");
			        // A window without the property gives an empty list, which must be ruled out
			        // before its first element is read.
			        if (!pid.empty() && pid[0] == program.Pid())
				        panel->window = window;
		        }
		        // The window is tested first because Area returns `drawn` when there is none.
		        if (panel->window == 0 || panel->Area(screen).Empty())
			        missing += " its window on the screen;";
		        if (statusNotifier && !bus.HasOwner("org.kde.StatusNotifierWatcher"))
			        missing += " the StatusNotifierWatcher on the bus;";
		        if (xembedTray && screen.SelectionOwner("_NET_SYSTEM_TRAY_S0") == 0)
			        missing += " the XEmbed tray selection;";
		        return missing.empty();
	        },
	        timeout, 50ms);
	if (!program.Running())
		return testing::AssertionFailure() << program.Name() << " ended:\n" << program.Log();
	if (!ready) {
		// Lists every dock window with its owner, 0 where no pid is given, to show whether a
		// window came up under another process.
		std::ostringstream docks;
		for (WindowId window : screen.WindowsOfType({"_NET_WM_WINDOW_TYPE_DOCK"})) {
			std::vector<long> pid = screen.Cardinals(window, "_NET_WM_PID");
			docks << " " << screen.Class(window) << " pid " << (pid.empty() ? 0 : pid[0]) << " at "
			      << screen.Viewable(window).value_or(Rect{});
		}
		return testing::AssertionFailure()
		       << program.Name() << " (pid " << program.Pid() << ") is not ready; missing:" << missing
		       << "\ndock windows:" << docks.str() << "\n"
		       << program.Log();
	}
	return testing::AssertionSuccess();
}

} // namespace acceptance
