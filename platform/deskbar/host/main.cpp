// deskbar: the Deskbar host of a desktop session. See the README for its lines and
// commands.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "HostSession.h"

int main(int argc, char** argv)
{
	DeskbarHost::HostOptions options;
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], "--record-launches") == 0) {
			options.recordLaunches = true;
		} else {
			std::fprintf(stderr, "usage: deskbar [--record-launches]\n");
			return 2;
		}
	}
	int result = DeskbarHost::RunHost(options);
	std::fflush(stderr);
	// Feed checks and other threads of the items may still be blocked on the network; the
	// process ends without waiting for them or running destructors under their feet.
	_exit(result);
}
