// deskbar: the Deskbar host of a desktop session. See the README for its front ends, lines and
// commands.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "HostSession.h"

namespace {

constexpr const char kUsage[] =
        "usage: deskbar [--front-end=desktop|text|both|terminal] [--record-launches]\n"
        "       deskbar --help | --version\n"
        "\n"
        "  --front-end=text     event lines on standard output, commands on standard input\n"
        "  --front-end=desktop  the tray in the desktop's panel (session bus) and the windows\n"
        "                       on the X display ($DISPLAY), each where it can be reached\n"
        "  --front-end=both     the two at once\n"
        "  --front-end=terminal the tray, its menus and windows drawn in this terminal\n"
        "                       (standard input and output); ? there shows the keys\n"
        "                       Without the option: desktop when a session bus or a display\n"
        "                       can be reached, else terminal when standard input and output\n"
        "                       are a terminal, text otherwise (said on standard error).\n"
        "                       desktop or both with neither is an error (exit status 1).\n"
        "  --record-launches    print browser launches as \"launch\" lines instead of starting\n"
        "                       a browser\n"
        "  --help               this text\n"
        "  --version            the version of this program\n";

} // namespace

int main(int argc, char** argv)
{
	// The host's threads mostly wait, and each allocates a little now and then. glibc would give
	// each an arena of its own, in which what that thread freed stays for it alone; at their pace
	// they can share the one, and the host keeps a single heap's slack instead of one per thread.
	mallopt(M_ARENA_MAX, 1);
	DeskbarHost::HostOptions options;
	for (int i = 1; i < argc; i++) {
		std::string argument = argv[i];
		if (argument == "--record-launches") {
			options.recordLaunches = true;
		} else if (argument.rfind("--front-end=", 0) == 0 &&
		           DeskbarHost::ParseFrontEndMode(argument.substr(12), &options.frontEnd)) {
		} else if (argument == "--help") {
			std::fputs(kUsage, stdout);
			return 0;
		} else if (argument == "--version") {
			std::puts("deskbar (Newsperch) " NEWSPERCH_VERSION);
			return 0;
		} else {
			std::fputs(kUsage, stderr);
			return 2;
		}
	}
	int result = DeskbarHost::RunHost(options);
	std::fflush(stderr);
	// Feed checks and other threads of the items may still be blocked on the network; the
	// process ends without waiting for them or running destructors under their feet.
	_exit(result);
}
