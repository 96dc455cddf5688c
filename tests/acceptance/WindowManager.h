// A desktop's window manager, started from a configuration the test writes into the desktop's
// folder, and ready once it has set _NET_SUPPORTING_WM_CHECK on the root. xfwm4 keeps its settings
// in xfconf: its desktop's bus must have org.xfce.Xfconf activatable.
#pragma once

#include <gtest/gtest.h>

#include "Desktop.h"
#include "Screen.h"

namespace acceptance {

enum class WindowManagerKind { Openbox, Fluxbox, Xfwm4 };

const char* NameOf(WindowManagerKind kind);

// Starts it (owned by the desktop) and waits, bounded, until it manages the screen.
testing::AssertionResult StartWindowManager(Desktop& desktop, Screen& screen, WindowManagerKind kind);

} // namespace acceptance
