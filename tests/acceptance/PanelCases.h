// The panels and trays the tests run against, as rows of their tables: how each starts, on what
// bus, and the size it shows icons at.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>

#include "DesktopTest.h"

namespace acceptance {

struct PanelCase {
	const char* name;
	PanelRecipe recipe;
	PanelOptions options;
	SessionBusOptions bus;
	// The side of the square the panel shows icons at.
	int iconSize;
};

inline std::ostream& operator<<(std::ostream& stream, const PanelCase& panel)
{
	return stream << panel.name;
}

inline std::string CaseName(const testing::TestParamInfo<PanelCase>& info)
{
	std::string name = info.param.name;
	std::replace(name.begin(), name.end(), '-', '_');
	return name;
}

inline const SessionBusOptions kXfconf = {.activatable = {"org.xfce.Xfconf"}};
// No StatusNotifierWatcher: the plug-in is then an XEmbed tray alone, and the host docks there.
inline const SessionBusOptions kXfconfWithoutWatcher = {.activatable = {"org.xfce.Xfconf"},
                                                        .denied = {"org.kde.StatusNotifierWatcher"}};

inline const PanelCase kXfce{"xfce4-panel", StartXfcePanel, {}, kXfconf, 24};
inline const PanelCase kXfceBottom{"xfce4-panel-bottom", StartXfcePanel, {.edge = Edge::Bottom}, kXfconf, 24};
inline const PanelCase kLxqt{"lxqt-panel", StartLxqtPanel, {}, {}, 24};
inline const PanelCase kXfceXEmbed{
        "xfce4-panel-xembed", StartXfcePanel, {.statusNotifier = false}, kXfconfWithoutWatcher, 24};
inline const PanelCase kTint2{"tint2", StartTint2, {}, {}, 22};
inline const PanelCase kTint2Bottom{"tint2-bottom", StartTint2, {.edge = Edge::Bottom}, {}, 22};
inline const PanelCase kTrayer{"trayer", StartTrayer, {}, {}, 24};

} // namespace acceptance
