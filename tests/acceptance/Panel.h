// A panel or tray of a desktop as a person has it: a real program, started from a configuration
// the test writes into the desktop's folder, ready once it shows its window on the screen and
// holds the roles it was started for (the StatusNotifierWatcher on the bus, the XEmbed tray's
// selection). One recipe a file; a panel that cannot start is a failure of the test.
//
// A Panel names its program (owned by the desktop, which outlives the Panel) and its window by id.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "Desktop.h"
#include "Screen.h"

namespace acceptance {

enum class Edge { Top, Bottom };

struct PanelOptions {
	Edge edge = Edge::Top;
	// Whether it is to hold org.kde.StatusNotifierWatcher: a bus that denies the name makes
	// xfce4-panel's tray an XEmbed tray only.
	bool statusNotifier = true;
};

struct Panel {
	std::string name;
	DesktopProgram* program = nullptr;
	// Its dock window; none where the shell draws the panel in its own stage (GNOME Shell).
	WindowId window = 0;
	// Without a window: the part of the screen where the panel shows the tray's icons.
	Rect drawn{};
	// Whether it is as wide as its icons ask (trayer's --widthtype request): it then grows where
	// an icon comes, and what a test compares is the screen's whole width at its rows.
	bool sizedToItsIcons = false;

	// Where it is on the screen now (a tray that sizes itself to its icons changes).
	Rect Area(Screen& screen) const;
};

testing::AssertionResult StartXfcePanel(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                        Panel* panel);
testing::AssertionResult StartLxqtPanel(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                        Panel* panel);
testing::AssertionResult StartTint2(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                    Panel* panel);
testing::AssertionResult StartTrayer(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                     Panel* panel);
// Whole desktop sessions, slow to start: KDE Plasma (kded5 and plasmashell; KWin as the window
// manager) and GNOME Shell with the AppIndicator extension (the shell is the window manager).
testing::AssertionResult StartPlasma(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                     Panel* panel);
testing::AssertionResult StartGnomeShell(Desktop& desktop, Screen& screen, const PanelOptions& options,
                                         Panel* panel);

// What the recipes share: waits until the program shows a dock window (found by its pid) and,
// as asked, owns the watcher on the bus and the tray selection; fills `panel`.
testing::AssertionResult AwaitPanel(Desktop& desktop, Screen& screen, DesktopProgram& program,
                                    bool statusNotifier, bool xembedTray, Panel* panel,
                                    std::chrono::milliseconds timeout = kStartDeadline);

} // namespace acceptance
