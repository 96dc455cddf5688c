// xfce4-panel 4.18 with one panel: an expanding separator that draws nothing (so that nothing
// moves in the panel but the tray), then the "systray" plug-in, which hosts
// StatusNotifierItems (it owns the watcher) and XEmbed icons alike, at 22 px in a 32 px panel. Its
// settings live in xfconf, so the desktop's bus must have org.xfce.Xfconf activatable; the
// daemon then reads them from XDG_CONFIG_HOME.
#include "Panel.h"

namespace acceptance {

namespace {

std::string Channel(Edge edge)
{
	// p=6 is the top edge, p=8 the bottom one.
	std::string position = edge == Edge::Top ? "p=6;x=0;y=0" : "p=8;x=0;y=0";
	return R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value=")" +
	       position + R"("/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="32"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
)";
}

} // namespace

testing::AssertionResult StartXfcePanel(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                        Panel* panel)
{
	desktop.WriteFile("config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml", Channel(options.edge));
	DesktopProgram& program = desktop.Start("xfce4-panel", {"/usr/bin/xfce4-panel"});
	return AwaitPanel(desktop, screen, program, options.statusNotifier, true, panel);
}

} // namespace acceptance
