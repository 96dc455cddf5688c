#include "FrontEndChoice.h"

#include <stddef.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace DeskbarHost {

namespace {

// Whether a stream socket at `path` (abstract when `abstract`) takes a connection now.
bool Connects(const std::string& path, bool abstract, std::string* why)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	size_t offset = abstract ? 1 : 0;
	if (path.empty() || path.size() + offset >= sizeof(address.sun_path)) {
		*why = "the socket's name does not fit";
		return false;
	}
	std::memcpy(address.sun_path + offset, path.data(), path.size());
	socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0) {
		*why = std::strerror(errno);
		return false;
	}
	bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
	if (!connected)
		*why = (abstract ? "@" : "") + path + ": " + std::strerror(errno);
	close(fd);
	return connected;
}

// The value of `key` in a D-Bus address entry's "key=value,key=value" list.
std::string AddressValue(const std::string& entry, const std::string& key)
{
	size_t colon = entry.find(':');
	if (colon == std::string::npos)
		return "";
	std::string list = entry.substr(colon + 1);
	size_t start = 0;
	while (start <= list.size()) {
		size_t end = list.find(',', start);
		if (end == std::string::npos)
			end = list.size();
		std::string pair = list.substr(start, end - start);
		if (pair.compare(0, key.size() + 1, key + "=") == 0)
			return pair.substr(key.size() + 1);
		start = end + 1;
	}
	return "";
}

// Addresses escape bytes as %XX.
std::string Unescape(const std::string& text)
{
	std::string out;
	for (size_t i = 0; i < text.size(); i++) {
		if (text[i] == '%' && i + 2 < text.size()) {
			out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
			i += 2;
		} else {
			out += text[i];
		}
	}
	return out;
}

void ProbeBus(DesktopReach* reach)
{
	const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
	std::string why;
	if (address == nullptr || address[0] == '\0') {
		const char* runtime = std::getenv("XDG_RUNTIME_DIR");
		if (runtime == nullptr || runtime[0] != '/') {
			reach->busInfo = "no DBUS_SESSION_BUS_ADDRESS and no XDG_RUNTIME_DIR";
			return;
		}
		std::string path = std::string(runtime) + "/bus";
		reach->sessionBus = Connects(path, false, &why);
		reach->busInfo = reach->sessionBus ? "unix:path=" + path : "no DBUS_SESSION_BUS_ADDRESS; " + why;
		return;
	}
	// The first entry that answers is the one a client would use.
	std::string entries = address;
	size_t start = 0;
	while (start < entries.size()) {
		size_t end = entries.find(';', start);
		if (end == std::string::npos)
			end = entries.size();
		std::string entry = entries.substr(start, end - start);
		start = end + 1;
		if (entry.compare(0, 5, "unix:") != 0) {
			if (!entry.empty()) {
				reach->sessionBus = true;
				reach->busInfo = entry;
				return;
			}
			continue;
		}
		std::string path = Unescape(AddressValue(entry, "path"));
		std::string abstract = Unescape(AddressValue(entry, "abstract"));
		if ((!path.empty() && Connects(path, false, &why)) ||
		    (!abstract.empty() && Connects(abstract, true, &why))) {
			reach->sessionBus = true;
			reach->busInfo = entry;
			return;
		}
		if (path.empty() && abstract.empty())
			why = "an address without a socket: " + entry;
	}
	reach->busInfo = "the session bus does not answer (" + why + ")";
}

void ProbeDisplay(DesktopReach* reach)
{
	const char* display = std::getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0') {
		reach->displayInfo = "no DISPLAY";
		return;
	}
	std::string name = display;
	size_t colon = name.rfind(':');
	if (colon == std::string::npos) {
		reach->displayInfo = "DISPLAY " + name + " names no display";
		return;
	}
	std::string host = name.substr(0, colon);
	std::string number = name.substr(colon + 1);
	number = number.substr(0, number.find('.'));
	if (!host.empty() && host != "unix") {
		// A display over the network is tried by the X front end itself.
		reach->display = true;
		reach->displayInfo = name;
		return;
	}
	std::string path = "/tmp/.X11-unix/X" + number;
	std::string why;
	reach->display = Connects(path, false, &why) || Connects(path, true, &why);
	reach->displayInfo = reach->display ? name : "the display " + name + " does not answer (" + why + ")";
}

} // namespace

bool ParseFrontEndMode(const std::string& value, FrontEndMode* mode)
{
	if (value == "text")
		*mode = FrontEndMode::Text;
	else if (value == "desktop")
		*mode = FrontEndMode::Desktop;
	else if (value == "both")
		*mode = FrontEndMode::Both;
	else if (value == "terminal")
		*mode = FrontEndMode::Terminal;
	else
		return false;
	return true;
}

DesktopReach ProbeDesktop()
{
	DesktopReach reach;
	ProbeBus(&reach);
	ProbeDisplay(&reach);
	bool input = isatty(STDIN_FILENO) == 1;
	bool output = isatty(STDOUT_FILENO) == 1;
	reach.terminal = input && output;
	if (!input || !output)
		reach.terminalInfo = std::string("standard ") + (input ? "output" : "input") + " is no terminal";
	return reach;
}

bool PlanFrontEnds(FrontEndMode mode, const DesktopReach& reach, FrontEndPlan* plan, std::string* error)
{
	*plan = FrontEndPlan();
	bool reachable = reach.sessionBus || reach.display;
	std::string where;
	if (reach.sessionBus)
		where = "the session bus " + reach.busInfo;
	if (reach.display)
		where += (where.empty() ? "" : " and ") + std::string("the display ") + reach.displayInfo;
	std::string nowhere = reach.busInfo + "; " + reach.displayInfo;

	switch (mode) {
	case FrontEndMode::Text:
		plan->text = true;
		plan->reason = "front end text, as asked";
		return true;
	case FrontEndMode::Terminal:
		if (!reach.terminal) {
			*error = "--front-end=terminal needs a terminal on standard input and output (" +
			         reach.terminalInfo + ")";
			return false;
		}
		plan->terminal = true;
		plan->reason = "front end terminal, as asked";
		return true;
	case FrontEndMode::Automatic:
		if (!reachable && reach.terminal) {
			plan->terminal = true;
			plan->reason = "front end terminal: no desktop to show the tray on (" + nowhere +
			               "), and standard input and output are a terminal";
			return true;
		}
		if (!reachable) {
			plan->text = true;
			plan->reason = "front end text: no desktop to show the tray on (" + nowhere + ")";
			return true;
		}
		plan->desktopTray = reach.sessionBus;
		plan->display = reach.display;
		plan->reason = "front end desktop, on " + where;
		return true;
	case FrontEndMode::Desktop:
	case FrontEndMode::Both:
		if (!reachable) {
			*error = std::string("--front-end=") + (mode == FrontEndMode::Both ? "both" : "desktop") +
			         " needs a session bus or a display, and neither can be reached (" + nowhere + ")";
			return false;
		}
		plan->text = mode == FrontEndMode::Both;
		plan->desktopTray = reach.sessionBus;
		plan->display = reach.display;
		plan->reason = std::string("front end ") + (plan->text ? "both: text, and desktop" : "desktop") +
		               " on " + where;
		return true;
	}
	return false;
}

} // namespace DeskbarHost
