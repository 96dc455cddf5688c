#include "PrivateBus.h"

#include <signal.h>

#include <chrono>

namespace desktop_test {

namespace {

// A desktop's session bus, whose limits it has (a person's session bus runs as that person, and
// limits as low as a system bus's hold up calls that a desktop's never does), but one that knows
// no services to start.
std::string Configuration(const TemporaryFolder& folder)
{
	std::string limits;
	for (const char* limit :
	     {"max_incoming_bytes", "max_outgoing_bytes", "max_message_size", "max_completed_connections",
	      "max_connections_per_user", "max_names_per_connection", "max_match_rules_per_connection",
	      "max_replies_per_connection"})
		limits += std::string("<limit name=\"") + limit + "\">1000000000</limit>";
	return "<busconfig><type>session</type><listen>unix:dir=" + folder.Path().string() +
	       "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
	       "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>" +
	       limits + "</busconfig>\n";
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
