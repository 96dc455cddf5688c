#define NCURSES_WIDECHAR 1
#include "TerminalRestore.h"

#include <curses.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace DeskbarHost {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGSYS, SIGTRAP};

// Written before the handlers can run, read by them only.
struct RestoreState {
	int terminal = -1;
	termios settings = {};
	int output = -1;
	int error = -1;
	char leave[512] = {};
	size_t leaveSize = 0;
	struct sigaction previous[NSIG] = {};
};

RestoreState sState;
std::atomic<bool> sArmed{false};
bool sAtExitInstalled = false;

void Restore()
{
	if (!sArmed.exchange(false))
		return;
	size_t written = 0;
	while (written < sState.leaveSize) {
		ssize_t n = write(sState.terminal, sState.leave + written, sState.leaveSize - written);
		if (n <= 0)
			break;
		written += size_t(n);
	}
	tcsetattr(sState.terminal, TCSANOW, &sState.settings);
	if (sState.output >= 0)
		dup2(sState.output, STDOUT_FILENO);
	if (sState.error >= 0)
		dup2(sState.error, STDERR_FILENO);
}

void OnFatalSignal(int signal)
{
	Restore();
	// What the signal did before (the default: end the process, maybe with a core), as it comes
	// again once this handler returns: at once for a signal that was sent, from the faulting
	// instruction for one that was not.
	sigaction(signal, &sState.previous[signal], nullptr);
	raise(signal);
}

void AtExit()
{
	Restore();
}

void Append(const char* capability, std::string* out)
{
	const char* value = tigetstr(capability);
	if (value != nullptr && value != reinterpret_cast<const char*>(-1))
		*out += value;
}

} // namespace

std::string TerminalLeaveSequence()
{
	std::string out;
	// The mouse reporting as ncurses turns it off: the terminal's own string when its description
	// has one (XM), else the one that ncurses uses then (user_caps(5)).
	const char* mouse = tigetstr("XM");
	if (mouse == nullptr || mouse == reinterpret_cast<const char*>(-1))
		mouse = "\033[?1000%?%p1%{1}%=%th%el%;";
	if (tigetstr("kmous") != nullptr && tigetstr("kmous") != reinterpret_cast<const char*>(-1)) {
		const char* off = tiparm(mouse, 0);
		if (off != nullptr)
			out += off;
	}
	Append("sgr0", &out);
	Append("rmkx", &out);
	Append("cnorm", &out);
	Append("rmcup", &out);
	return out;
}

void ArmTerminalRestore(int terminal, const void* settings, unsigned settingsSize, int output, int error)
{
	sState.terminal = terminal;
	std::memcpy(&sState.settings, settings, std::min<size_t>(settingsSize, sizeof(sState.settings)));
	sState.output = output;
	sState.error = error;
	std::string leave = TerminalLeaveSequence();
	sState.leaveSize = std::min(leave.size(), sizeof(sState.leave));
	std::memcpy(sState.leave, leave.data(), sState.leaveSize);
	for (int signal : kFatalSignals) {
		struct sigaction action = {};
		action.sa_handler = OnFatalSignal;
		sigemptyset(&action.sa_mask);
		sigaction(signal, &action, &sState.previous[signal]);
	}
	if (!sAtExitInstalled) {
		sAtExitInstalled = true;
		std::atexit(AtExit);
	}
	sArmed = true;
}

void DisarmTerminalRestore()
{
	sArmed = false;
	for (int signal : kFatalSignals)
		sigaction(signal, &sState.previous[signal], nullptr);
}

} // namespace DeskbarHost
