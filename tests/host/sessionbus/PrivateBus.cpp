#include "PrivateBus.h"

#include <signal.h>

#include <chrono>

namespace desktop_test {

namespace {

std::string Configuration(const TemporaryFolder& folder)
{
	return "<busconfig><type>session</type><listen>unix:dir=" + folder.Path().string() +
	       "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
	       "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
}

} // namespace

// The daemon prints its address, a line, once it listens.
PrivateBus::PrivateBus()
    : fDaemon({DBUS_DAEMON, "--config-file=" + fFolder.Write("bus.conf", Configuration(fFolder)), "--nofork",
               "--nopidfile", "--print-address=1"},
              {.ownProcessGroup = true})
{
	std::optional<std::string> address =
	        fDaemon.NextLine([](const std::string& line) { return !line.empty(); }, std::chrono::seconds(10));
	if (!address)
		return;
	fAddress = *address;
	fEnvironment.emplace("DBUS_SESSION_BUS_ADDRESS", fAddress);
}

PrivateBus::~PrivateBus()
{
	fEnvironment.reset();
	fDaemon.Signal(SIGTERM, true);
	fDaemon.Wait(std::chrono::seconds(5));
}

} // namespace desktop_test
