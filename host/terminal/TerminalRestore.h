// The last resort that gives the terminal back when the process dies under the screen: an add-on
// that crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP), Ctrl-\ (SIGQUIT) or
// an exit() of someone else's. The handler does only what a signal handler may: it writes the
// strings that leave the terminal's modes (the screen's own, the mouse reporting, the keypad's,
// the hidden cursor), read from the terminal's description beforehand, puts the terminal's
// settings back as they were, gives standard output and error back to the terminal so that the
// crash's report shows, then lets the signal do what it did before.
//
// Arm once the screen is open, on the thread that opened it; Disarm before the screen closes in
// the ordinary way. One at a time in a process.
#pragma once

#include <string>

namespace DeskbarHost {

// `terminal` is the descriptor the screen writes to; `settings` the terminal's settings from
// before the screen took it (as tcgetattr gives them, in `settingsSize` bytes); `output` and
// `error` the descriptors that were standard output and error before they were captured (-1:
// not captured).
void ArmTerminalRestore(int terminal, const void* settings, unsigned settingsSize, int output, int error);
void DisarmTerminalRestore();

// The strings that leave the screen's modes, from the terminal's description in force (for the
// screen that is open now).
std::string TerminalLeaveSequence();

} // namespace DeskbarHost
