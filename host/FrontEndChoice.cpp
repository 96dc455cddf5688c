/*
 * Finds out what the process can reach and turns that, with the mode asked for, into a plan of
 * front ends. ProbeDesktop fills one DesktopReach from the bus, the display and the terminal
 * checks, and PlanFrontEnds then decides from that record and the mode alone, without touching the
 * system. Failures travel as text: a helper that fails writes its reason through `why`, and the
 * probes fold the last one into busInfo or displayInfo, which the plan's reason or error quotes.
 * The display checks share one deadline, so trying several addresses does not lengthen the wait.
 */
#include "FrontEndChoice.h"

#include <netdb.h>
#include <poll.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace DeskbarHost {

namespace {

// A point in time rather than a duration, so that it can be handed through lookup, connect and
// reply, and each step waits only for what the earlier ones left. The steady clock keeps it in
// place when the wall clock is set.
typedef std::chrono::steady_clock::time_point Deadline;

// How long the probe waits for a display: a server on another machine, or one at the far end of
// a forwarding that has gone stale, may never answer.
constexpr auto kDisplayWait = std::chrono::seconds(3);

// Whether a stream socket at `path` (abstract when `abstract`) takes a connection now.
bool Connects(const std::string& path, bool abstract, std::string* why)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	size_t offset = abstract ? 1 : 0;
	// Keeps one byte of sun_path spare. With the 108 bytes that Linux has, a file path may have up
	// to 107, which leaves its closing NUL, and an abstract name up to 106, since its leading NUL
	// takes one too.
	if (path.empty() || path.size() + offset >= sizeof(address.sun_path)) {
		*why = "the socket's name does not fit";
		return false;
	}
	std::memcpy(address.sun_path + offset, path.data(), path.size());
	// An abstract name is compared over its whole length, so a NUL counted at the end would name
	// another socket; a file path counts its NUL. With sun_path at offset 2, "/run/bus" gives 2 +
	// 0 + 8 + 1 = 11, and the same name as abstract 2 + 1 + 8 + 0 = 11, the extra byte being in
	// front instead.
	socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0) {
		*why = std::strerror(errno);
		return false;
	}
	bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
	// The reason is built before close, which may change errno.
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
	// A last pair sets `end` to the list's size and `start` one past it, which ends the loop. An
	// absent key and an empty value both come back as "", and ProbeBus treats them alike.
	while (start <= list.size()) {
		size_t end = list.find(',', start);
		if (end == std::string::npos)
			end = list.size();
		std::string pair = list.substr(start, end - start);
		// The "=" is part of the comparison, so that "path" does not match a longer key that
		// begins with it. For "unix:path=/run/bus,guid=ab" the first pair matches and gives
		// "/run/bus".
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
		// "%2Ftmp" becomes "/tmp". A % with fewer than two characters after it is copied as it
		// stands.
		if (text[i] == '%' && i + 2 < text.size()) {
			out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
			i += 2;
		} else {
			out += text[i];
		}
	}
	return out;
}

// Leaves sessionBus false unless an entry is accepted, and sets busInfo on every way out: the
// address when the bus counts as reachable, else the reason. An unset and an empty
// DBUS_SESSION_BUS_ADDRESS both lead to the socket in the runtime directory.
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
	// Entries are separated by ";" and tried in order. For "unix:path=/a;unix:abstract=b", /b is
	// never looked at as a file: when /a refuses, the abstract name b is tried, and if that fails
	// too, `why` tells of b only.
	size_t start = 0;
	while (start < entries.size()) {
		size_t end = entries.find(';', start);
		if (end == std::string::npos)
			end = entries.size();
		std::string entry = entries.substr(start, end - start);
		start = end + 1;
		// Only an empty entry, as between two semicolons, is passed over here; the first other
		// entry that is not a unix one ends the search.
		if (entry.compare(0, 5, "unix:") != 0) {
			if (!entry.empty()) {
				reach->sessionBus = true;
				reach->busInfo = entry;
				return;
			}
			continue;
		}
		// Unescaping comes after the split into pairs, so that an escaped comma (%2C) in a name
		// does not cut it short.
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

// Where a display's server listens, as DISPLAY names it: "[protocol/][host]:number[.screen]".
struct DisplayAddress {
	// A socket of this machine's (/tmp/.X11-unix/X<number>), else TCP at host, port 6000 + number.
	bool local = true;
	std::string host;
	int number = 0;
};

// "tcp/[::1]:10.0" gives host ::1 and number 10, to be reached at TCP port 6010, while ":1" and
// "unix:1" give the local display 1. False means that `name` has no usable number; the screen is
// ignored.
bool ParseDisplay(const std::string& name, DisplayAddress* address)
{
	// The last colon, because an IPv6 host contains colons of its own.
	size_t colon = name.rfind(':');
	if (colon == std::string::npos)
		return false;
	std::string host = name.substr(0, colon);
	std::string protocol;
	size_t slash = host.find('/');
	if (slash != std::string::npos) {
		protocol = host.substr(0, slash);
		host = host.substr(slash + 1);
	}
	if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
		host = host.substr(1, host.size() - 2);
	std::string number = name.substr(colon + 1);
	number = number.substr(0, number.find('.'));
	// Digits only and five at most, so stoi below gets 99999 at worst and cannot throw.
	if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos)
		return false;
	address->number = std::stoi(number);
	address->local = protocol == "unix" || (protocol.empty() && (host.empty() || host == "unix"));
	address->host = address->local ? "" : host;
	// Over TCP the number is added to 6000 and must still be a port, so 59535 is the highest. A
	// local number only becomes part of a socket's name.
	return address->local || address->number <= 65535 - 6000;
}

// The addresses of a host, looked up on a thread of their own: a name server that does not
// answer must not hold the host's start beyond the deadline. The lookup, if it is still running
// then, ends by itself and frees what it found.
std::vector<sockaddr_storage> Resolve(const std::string& host, int port, Deadline deadline, std::string* why)
{
	// Shared by the caller and the lookup's thread through a shared_ptr; whichever lets go last
	// runs the destructor, and that frees the address list. Neither may hold a plain reference to
	// it, since the caller can give up first.
	struct Lookup {
		std::mutex lock;
		std::condition_variable done;
		bool finished = false;
		int status = 0;
		addrinfo* result = nullptr;
		~Lookup()
		{
			if (result != nullptr)
				freeaddrinfo(result);
		}
	};
	auto lookup = std::make_shared<Lookup>();
	try {
		// Host and port are captured by value because the thread may outlive this call and its
		// arguments.
		std::thread([lookup, host, port] {
			addrinfo hints = {};
			hints.ai_family = AF_UNSPEC;
			// Without a socket type getaddrinfo may list the same address once for each type.
			hints.ai_socktype = SOCK_STREAM;
			addrinfo* result = nullptr;
			int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &result);
			// The lock is taken only after getaddrinfo has returned. Held during the lookup, it
			// would keep wait_until from returning at the deadline, as that has to take the lock
			// again.
			std::lock_guard<std::mutex> guard(lookup->lock);
			lookup->status = status;
			lookup->result = result;
			lookup->finished = true;
			lookup->done.notify_all();
		}).detach();
	} catch (const std::system_error& error) {
		*why = std::string("cannot look up ") + host + ": " + error.what();
		return {};
	}
	std::vector<sockaddr_storage> addresses;
	std::unique_lock<std::mutex> guard(lookup->lock);
	// The predicate covers a lookup that finished before the wait began, whose notification nobody
	// heard, as well as spurious wake-ups.
	if (!lookup->done.wait_until(guard, deadline, [&] { return lookup->finished; })) {
		*why = "no address for " + host + " in time";
		return addresses;
	}
	if (lookup->status != 0) {
		*why = host + ": " + gai_strerror(lookup->status);
		return addresses;
	}
	for (addrinfo* entry = lookup->result; entry != nullptr; entry = entry->ai_next) {
		sockaddr_storage address = {};
		// Copies, because the list itself goes with the last owner of the lookup.
		std::memcpy(&address, entry->ai_addr, std::min(size_t(entry->ai_addrlen), sizeof(address)));
		addresses.push_back(address);
	}
	return addresses;
}

// Waits until `fd` is ready for `events` or the deadline has passed; whether it is ready.
bool AwaitReady(int fd, short events, Deadline deadline)
{
	for (;;) {
		// Computed anew at each turn, so that an interrupted poll does not start the full wait
		// again. Rounding up turns 0.4 ms left into 1; rounded down it would be 0, and poll would
		// give up before the deadline.
		auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		pollfd entry = {fd, events, 0};
		int ready = poll(&entry, 1, int(std::max<long>(0, left.count())));
		// Errors and hang-ups count as ready as well, so Answers follows up with SO_ERROR after
		// the connect and with recv after the request.
		if (ready > 0)
			return true;
		if (ready == 0 || errno != EINTR)
			return false;
	}
}

// Whether an X server answers at `address` by the deadline: it takes the connection and replies
// to the setup request, whether it accepts us or not (Xlib then says why not, with credentials
// this probe does not send).
bool Answers(const sockaddr* address, socklen_t length, const std::string& shown, Deadline deadline,
             std::string* why)
{
	int fd = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (fd < 0) {
		*why = shown + ": " + std::strerror(errno);
		return false;
	}
	bool answered = false;
	int error = 0;
	socklen_t size = sizeof(error);
	// The socket does not block, so EINPROGRESS is the usual start of a TCP connect: writability
	// then tells that the attempt is over, and SO_ERROR whether it succeeded.
	if (connect(fd, address, length) != 0 && errno != EINPROGRESS) {
		*why = shown + ": " + std::strerror(errno);
	} else if (!AwaitReady(fd, POLLOUT, deadline)) {
		*why = shown + ": no connection in time";
	} else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
		*why = shown + ": " + std::strerror(error != 0 ? error : errno);
	} else {
		// Little-endian, protocol 11.0, no authorisation.
		const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
		unsigned char reply = 0xff;
		// MSG_NOSIGNAL makes a peer that has already closed show up as an error here instead of a
		// SIGPIPE, which by default ends the process.
		if (send(fd, setup, sizeof(setup), MSG_NOSIGNAL) != ssize_t(sizeof(setup)))
			*why = shown + ": " + std::strerror(errno);
		else if (!AwaitReady(fd, POLLIN, deadline))
			*why = shown + ": no answer in time";
		else if (recv(fd, &reply, 1, 0) != 1 || reply > 2)
			*why = shown + ": the connection ended without an answer";
		else
			answered = true;
	}
	close(fd);
	return answered;
}

// Unlike Connects, which is content with a connection, this goes on to Answers and so needs a
// reply from the server.
bool AnswersAtSocket(const std::string& path, bool abstract, Deadline deadline, std::string* why)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	size_t offset = abstract ? 1 : 0;
	if (path.size() + offset >= sizeof(address.sun_path)) {
		*why = "the socket's name does not fit";
		return false;
	}
	std::memcpy(address.sun_path + offset, path.data(), path.size());
	socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
	return Answers(reinterpret_cast<sockaddr*>(&address), length, (abstract ? "@" : "") + path, deadline,
	               why);
}

// Sets displayInfo on every way out: DISPLAY's own value when a server answered, else the reason.
void ProbeDisplay(DesktopReach* reach)
{
	const char* display = std::getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0') {
		reach->displayInfo = "no DISPLAY";
		return;
	}
	std::string name = display;
	DisplayAddress address;
	if (!ParseDisplay(name, &address)) {
		reach->displayInfo = "DISPLAY " + name + " names no display";
		return;
	}
	// Xlib waits for a display as long as the network lets it; the host would then never start.
	Deadline deadline = std::chrono::steady_clock::now() + kDisplayWait;
	std::string why;
	// Display 1 is tried at the file /tmp/.X11-unix/X1 and then at the abstract socket of the same
	// name; when both fail, `why` holds the second reason.
	if (address.local) {
		std::string path = "/tmp/.X11-unix/X" + std::to_string(address.number);
		reach->display =
		        AnswersAtSocket(path, false, deadline, &why) || AnswersAtSocket(path, true, deadline, &why);
	} else {
		int port = 6000 + address.number;
		for (sockaddr_storage& entry : Resolve(address.host, port, deadline, &why)) {
			// Resolve returns the addresses without their lengths, so the length follows from the
			// family.
			socklen_t length = entry.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
			std::string shown = address.host + ":" + std::to_string(port);
			if (Answers(reinterpret_cast<sockaddr*>(&entry), length, shown, deadline, &why)) {
				reach->display = true;
				break;
			}
		}
	}
	reach->displayInfo = reach->display ? name : "the display " + name + " does not answer (" + why + ")";
}

} // namespace

// Leaves `mode` untouched when it returns false. Automatic has no word of its own here, so no
// value can ask for it.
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
	// When neither is a terminal, the text names standard input only.
	if (!input || !output)
		reach.terminalInfo = std::string("standard ") + (input ? "output" : "input") + " is no terminal";
	return reach;
}

// The plan is reset first, so after a failure it selects nothing and has no reason. `error` is
// written only by the failing branches.
bool PlanFrontEnds(FrontEndMode mode, const DesktopReach& reach, FrontEndPlan* plan, std::string* error)
{
	*plan = FrontEndPlan();
	bool reachable = reach.sessionBus || reach.display;
	std::string where;
	if (reach.sessionBus)
		where = "the session bus " + reach.busInfo;
	if (reach.display)
		where += (where.empty() ? "" : " and ") + std::string("the display ") + reach.displayInfo;
	// Reads as a pair of reasons only when neither was reached, and is used only then; otherwise
	// one of the two infos holds an address or a name.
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
		// The order of these tests is the order of preference: a desktop wins over a terminal even
		// when both are there, and text is left for when neither is.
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
		// One of the two is enough. With a bus but no display, desktopTray is set and display is
		// not, and the reason names the bus alone.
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
	// Each enumerator returns within the switch, so only a value outside the enum gets here.
	return false;
}

} // namespace DeskbarHost
