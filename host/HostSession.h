// One run of the Deskbar host: the tray, the socket, the hooks by which the platform's sounds,
// launches, menus and windows reach the host, and the front ends that show them (FrontEnd.h).
// Run returns when SIGINT or SIGTERM arrives or a front end asks to stop (the quit command);
// the caller then ends the process without waiting for threads that the items started.
#pragma once

#include <SupportDefs.h>

#include <memory>
#include <string>

#include "FrontEndChoice.h"

namespace DeskbarHost {

struct HostOptions {
	// Browser launches are printed ("launch" lines) instead of starting a browser.
	bool recordLaunches = false;
	FrontEndMode frontEnd = FrontEndMode::Automatic;
};

// 0 after a clean stop; 1 when the host could not start (the reason on standard error).
int RunHost(const HostOptions& options);

} // namespace DeskbarHost
