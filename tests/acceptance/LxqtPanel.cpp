// lxqt-panel 1.2 with one panel of a spacer and the "statusnotifier" plug-in, which owns the
// watcher and shows StatusNotifierItems at 22 px; menus through libdbusmenu-qt. No animations, so
// that what the screen shows has settled when the test looks.
#include "Panel.h"

namespace acceptance {

testing::AssertionResult StartLxqtPanel(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                        Panel* panel)
{
	desktop.WriteFile("config/lxqt/panel.conf", std::string("[General]\n__userfile__=true\n\n"
	                                                        "[panel1]\nplugins=spacer, statusnotifier\n"
	                                                        "position=") +
	                                                    (options.edge == Edge::Top ? "Top" : "Bottom") +
	                                                    "\npanelSize=32\niconSize=22\nanimation-duration=0\n"
	                                                    "alignment=-1\nwidth=100\nwidth-percent=true\n\n"
	                                                    "[spacer]\ntype=spacer\nexpandable=true\n\n"
	                                                    "[statusnotifier]\ntype=statusnotifier\n");
	DesktopProgram& program = desktop.Start("lxqt-panel", {"/usr/bin/lxqt-panel"},
	                                        {{"QT_QPA_PLATFORM", "xcb"}, {"XDG_CURRENT_DESKTOP", "LXQt"}});
	return AwaitPanel(desktop, screen, program, options.statusNotifier, false, panel);
}

} // namespace acceptance
