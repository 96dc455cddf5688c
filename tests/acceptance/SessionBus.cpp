/*
 * Runs a private dbus-daemon from files written below a folder. The constructor lays out the
 * service files and bus.conf, starts the daemon and takes the address it prints; any step that
 * fails leaves its reason in fTrouble, which Started() reports. Stop() needs that address to find
 * the activated services, so it ends them while the bus still answers and the daemon last.
 */
#include "SessionBus.h"
#include "Deadlines.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "BusClient.h"
#include "Eventually.h"
#include "TestFolders.h"

namespace acceptance {

namespace {

constexpr const char* kSystemServices = "/usr/share/dbus-1/services/";

std::string Configuration(const std::string& folder, const std::string& type,
                          const std::vector<std::string>& denied)
{
	std::string text = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
	                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n";
	text += "<busconfig>\n  <type>" + type + "</type>\n";
	text += "  <listen>unix:path=" + folder + "/bus</listen>\n";
	text += "  <auth>EXTERNAL</auth>\n";
	text += "  <servicedir>" + folder + "/services</servicedir>\n";
	// Anyone who can reach the socket in the test's folder may connect: the test itself runs as
	// root while a Wayland desktop runs as an unprivileged user.
	text += "  <policy context=\"default\">\n    <allow user=\"*\"/>\n";
	text += "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n";
	text += "    <allow own=\"*\"/>\n";
	// The denials must follow the general permission to own names: in a D-Bus policy the last
	// matching rule decides.
	for (const std::string& name : denied)
		text += "    <deny own=\"" + name + "\"/>\n";
	return text + "  </policy>\n</busconfig>\n";
}

} // namespace

SessionBus::SessionBus(const std::string& folder, const Environment& environment,
                       const SessionBusOptions& options, const std::optional<User>& user)
    : fActivatable(options.activatable)
{
	const std::string services = folder + "/services";
	std::error_code error;
	std::filesystem::create_directories(services, error);
	for (const std::string& name : options.activatable) {
		// An empty read counts as a missing service file. The constructor then returns with no
		// daemon and no address, which Stop() copes with.
		std::string text = ReadFile(kSystemServices + name + ".service");
		if (text.empty()) {
			fTrouble = "no service file for " + name + " in " + kSystemServices;
			return;
		}
		WriteFile(services + "/" + name + ".service", text);
	}
	WriteFile(folder + "/bus.conf", Configuration(folder, options.type, options.denied));
	if (user) {
		// The empty path is the folder itself: the daemon creates its socket there, so its user
		// must be able to write to it.
		for (const char* path : {"", "/services", "/services/", "/bus.conf"})
			chown((folder + path).c_str(), user->uid, user->gid);
		for (const std::string& name : options.activatable)
			chown((services + "/" + name + ".service").c_str(), user->uid, user->gid);
	}
	// Without forking, the process started here stays the daemon itself, and its address comes on
	// standard output, where the wait below reads it.
	fDaemon = std::make_unique<DesktopProgram>(
	        "dbus-daemon", environment,
	        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + folder + "/bus.conf",
	                                 "--nofork", "--nopidfile", "--print-address=1"},
	        user);
	std::optional<std::string> address = fDaemon->Process().NextLine(
	        [](const std::string& line) { return line.rfind("unix:", 0) == 0; }, kStartDeadline);
	if (address)
		fAddress = *address;
	else
		fTrouble = "dbus-daemon did not start: " + fDaemon->Log();
}

SessionBus::~SessionBus()
{
	Stop();
}

testing::AssertionResult SessionBus::Started() const
{
	if (fTrouble.empty())
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << fTrouble;
}

void SessionBus::Stop()
{
	if (fDaemon == nullptr)
		return;
	// No address means that the daemon never reported one, so there is no bus to ask for pids.
	if (!fAddress.empty()) {
		BusClient bus(fAddress);
		for (const std::string& name : fActivatable) {
			// No owner means that the service was never activated or has already gone.
			std::optional<pid_t> pid = bus.OwnerPid(name);
			if (!pid)
				continue;
			kill(*pid, SIGTERM);
			// Waits up to three seconds for the name to lose its owner before forcing the process
			// to end.
			if (!bus.AwaitOwner(name, 3s, false))
				kill(*pid, SIGKILL);
		}
	}
	// Also makes a later Stop(), such as the destructor's, return at once.
	fDaemon.reset();
}

} // namespace acceptance
