// trayer, a GTK XEmbed tray as people use it beside a tiling window manager: at the top right,
// as wide as its icons ask (2 pixels without any), a dock window with a tinted background.
#include "Panel.h"

namespace acceptance {

testing::AssertionResult StartTrayer(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                     Panel* panel)
{
	DesktopProgram& program = desktop.Start(
	        "trayer", {"/usr/bin/trayer", "--edge", options.edge == Edge::Top ? "top" : "bottom", "--align",
	                   "right", "--widthtype", "request", "--height", "24", "--SetDockType", "true",
	                   "--transparent", "true", "--alpha", "0", "--tint", "0x3060a0"});
	testing::AssertionResult ready = AwaitPanel(desktop, screen, program, false, true, panel);
	panel->sizedToItsIcons = true;
	return ready;
}

} // namespace acceptance
