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
	DesktopOptions desktop;
	// The side of the square the panel shows icons at.
	int iconSize;
	WindowManagerKind manager = WindowManagerKind::Openbox;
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

inline const PanelCase kXfce{"xfce4-panel", StartXfcePanel, {}, {.bus = kXfconf}, 24};
inline const PanelCase kXfceBottom{
        "xfce4-panel-bottom", StartXfcePanel, {.edge = Edge::Bottom}, {.bus = kXfconf}, 24};
inline const PanelCase kLxqt{"lxqt-panel", StartLxqtPanel, {}, {}, 24};
inline const PanelCase kXfceXEmbed{
        "xfce4-panel-xembed", StartXfcePanel, {.statusNotifier = false}, {.bus = kXfconfWithoutWatcher}, 24};
inline const PanelCase kTint2{"tint2", StartTint2, {}, {}, 22};
inline const PanelCase kTint2Bottom{"tint2-bottom", StartTint2, {.edge = Edge::Bottom}, {}, 22};
inline const PanelCase kTrayer{"trayer", StartTrayer, {}, {}, 24};

// The whole desktop sessions, slow to start: their tests are instantiated as "Sessions/..." and
// run by `make acceptance`, not by `make test`.
// Plasma's panel at the bottom, as Plasma has it; its session's services activatable, and the
// variables a Plasma session sets (kded5 loads the watcher only in a KDE session).
inline const PanelCase kPlasma{
        "plasma",
        StartPlasma,
        {.edge = Edge::Bottom},
        {.bus = {.activatable = {"org.kde.kded5", "org.kde.ActivityManager", "org.kde.kglobalaccel"}},
         .variables = {{"QT_QPA_PLATFORM", "xcb"},
                       {"LIBGL_ALWAYS_SOFTWARE", "1"},
                       {"XDG_CURRENT_DESKTOP", "KDE"},
                       {"XDG_SESSION_TYPE", "x11"},
                       {"KDE_FULL_SESSION", "true"},
                       {"KDE_SESSION_VERSION", "5"}}},
        24,
        WindowManagerKind::KWin};
inline const PanelCase kGnome{"gnome-shell",
                              StartGnomeShell,
                              {},
                              {.bus = {.activatable = {"ca.desrt.dconf", "org.gnome.Shell.Notifications"}},
                               .systemBus = true,
                               .variables = {{"GSETTINGS_BACKEND", "dconf"},
                                             {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                             {"XDG_CURRENT_DESKTOP", "GNOME"},
                                             {"XDG_SESSION_TYPE", "x11"}}},
                              24,
                              WindowManagerKind::Shell};

} // namespace acceptance
