// A desktop's window manager, started from a configuration the test writes into the desktop's
// folder, and ready once it has set _NET_SUPPORTING_WM_CHECK on the root. xfwm4 keeps its settings
// in xfconf: its desktop's bus must have org.xfce.Xfconf activatable.
#pragma once

#include <gtest/gtest.h>

#include "Desktop.h"
#include "Screen.h"

namespace acceptance {

// KWin is Plasma's; with Shell the desktop's shell is its own window manager (GNOME Shell), and
// the panel's recipe starts it.
enum class WindowManagerKind { Openbox, Fluxbox, Xfwm4, KWin, Shell };

const char* NameOf(WindowManagerKind kind);

// Starts it (owned by the desktop) and waits, bounded, until it manages the screen; nothing for
// Shell.
testing::AssertionResult StartWindowManager(Desktop& desktop, Screen& screen, WindowManagerKind kind);

} // namespace acceptance
