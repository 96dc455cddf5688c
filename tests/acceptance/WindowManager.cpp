#include "WindowManager.h"
#include "Deadlines.h"

#include "Eventually.h"

namespace acceptance {

const char* NameOf(WindowManagerKind kind)
{
	switch (kind) {
	case WindowManagerKind::Openbox:
		return "openbox";
	case WindowManagerKind::Fluxbox:
		return "fluxbox";
	case WindowManagerKind::Xfwm4:
		return "xfwm4";
	case WindowManagerKind::KWin:
		return "kwin_x11";
	case WindowManagerKind::Shell:
		return "the shell";
	}
	return "";
}

testing::AssertionResult StartWindowManager(Desktop& desktop, Screen& screen, WindowManagerKind kind)
{
	std::vector<std::string> argv;
	switch (kind) {
	case WindowManagerKind::Openbox:
		argv = {"/usr/bin/openbox", "--sm-disable"};
		break;
	case WindowManagerKind::Fluxbox:
		// Without its toolbar: the toolbar's own system tray would take the tray selection from the
		// panels under test.
		// Nor the wallpaper: its setter complains in a window of its own under Xvfb.
		desktop.WriteFile("home/.fluxbox/overlay", "background: none\n");
		desktop.WriteFile("home/.fluxbox/init", "session.screen0.toolbar.visible: false\n"
		                                        "session.screen0.toolbar.tools: clock\n"
		                                        "session.screen0.slit.autoHide: true\n"
		                                        "session.screen0.rootCommand:\n"
		                                        "session.styleOverlay: " +
		                                                desktop.Path("home/.fluxbox/overlay") + "\n");
		argv = {"/usr/bin/fluxbox", "-rc", desktop.Path("home/.fluxbox/init")};
		break;
	case WindowManagerKind::Xfwm4:
		argv = {"/usr/bin/xfwm4", "--compositor=off", "--sm-client-disable"};
		break;
	case WindowManagerKind::KWin:
		// Compositing through software OpenGL would take a core of its own: off, as on a
		// machine without a graphics driver.
		desktop.WriteFile("config/kwinrc", "[Compositing]\nEnabled=false\n");
		argv = {"/usr/bin/kwin_x11", "--replace"};
		break;
	case WindowManagerKind::Shell:
		return testing::AssertionSuccess();
	}
	DesktopProgram& program = desktop.Start(NameOf(kind), argv);
	std::optional<WindowId> check;
	bool ready = Eventually(
	        [&] {
		        check = screen.WindowManager();
		        return (check && screen.Geometry(*check)) || !program.Running();
	        },
	        kStartDeadline, 20ms);
	if (ready && program.Running())
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << NameOf(kind) << " did not start to manage the screen:\n"
	                                   << program.Log();
}

} // namespace acceptance
