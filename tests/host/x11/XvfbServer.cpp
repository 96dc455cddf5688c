#include "XvfbServer.h"

#include <signal.h>

#include <chrono>

namespace x11_test {

namespace {

constexpr auto kStart = std::chrono::seconds(10);
constexpr auto kStop = std::chrono::seconds(5);

} // namespace

// The server writes its display's number, and nothing else, on the descriptor -displayfd names.
XvfbServer::XvfbServer(const std::string& screen)
    : fServer({XVFB_PROGRAM, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
              {.ownProcessGroup = true})
{
	std::optional<std::string> number =
	        fServer.NextLine([](const std::string& line) { return !line.empty(); }, kStart);
	if (number)
		fName = ":" + *number;
}

XvfbServer::~XvfbServer()
{
	fServer.Signal(SIGTERM, true);
	fServer.Wait(kStop);
}

void XvfbServer::Kill()
{
	fServer.Signal(SIGKILL, true);
	fServer.Wait(kStop);
}

} // namespace x11_test
