// tint2 as an XEmbed tray only (it speaks no StatusNotifierItem): a panel of its system tray alone,
// which gives each icon a square slot of the panel's icon size.
#include "Panel.h"

namespace acceptance {

testing::AssertionResult StartTint2(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                    Panel* panel)
{
	std::string rc =
	        desktop.WriteFile("config/tint2/tint2rc", std::string("panel_items = S\n"
	                                                              "panel_size = 100% 30\n"
	                                                              "panel_position = ") +
	                                                          (options.edge == Edge::Top ? "top" : "bottom") +
	                                                          " right horizontal\n"
	                                                          "panel_dock = 0\n"
	                                                          "wm_menu = 0\n"
	                                                          "systray = 1\n"
	                                                          "systray_padding = 4 2 4\n"
	                                                          "systray_icon_size = 22\n");
	DesktopProgram& program = desktop.Start("tint2", {"/usr/bin/tint2", "-c", rc});
	return AwaitPanel(desktop, screen, program, false, true, panel);
}

} // namespace acceptance
