// Which front ends the host runs: the option, what can be reached, and the rule between them.
#include <FrontEndChoice.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "LoopbackSocket.h"
#include "TestFolders.h"

using namespace DeskbarHost;

namespace {

// A peer on the loopback address that answers the start of the X protocol as a server that
// refuses us does (one byte: Failed), for every connection until it goes.
class AnsweringDisplay {
public:
	// The thread starts only once there is a listener, so a failed Listen leaves an object that is
	// not Ok() but can still be destroyed. With AF_INET6 that is the expected outcome on a machine
	// without IPv6.
	explicit AnsweringDisplay(int family = AF_INET)
	{
		fListener = loopback::Listen(4, &fPort, family);
		if (fListener >= 0)
			fThread = std::thread([this] { Serve(); });
	}
	~AnsweringDisplay()
	{
		// The order matters: the flag ends Serve, the join waits for it, and only then is the
		// descriptor closed. Closed earlier, its number could be reused while Serve still polls
		// it.
		fStop = true;
		if (fThread.joinable())
			fThread.join();
		if (fListener >= 0)
			close(fListener);
	}
	AnsweringDisplay(const AnsweringDisplay&) = delete;
	AnsweringDisplay& operator=(const AnsweringDisplay&) = delete;

	bool Ok() const { return fListener >= 0; }
	int Port() const { return fPort; }

private:
	void Serve()
	{
		while (!fStop) {
			// The wait is cut into 20 ms turns so that fStop is seen even when no client comes; a
			// bare accept would block and the destructor's join with it.
			pollfd entry = {fListener, POLLIN, 0};
			if (poll(&entry, 1, 20) <= 0)
				continue;
			int fd = accept(fListener, nullptr, nullptr);
			if (fd < 0)
				continue;
			// What the client sends is read first, for a bounded time. Closing a TCP socket with
			// unread bytes resets the connection, and the reset can cost the client the reply.
			loopback::ReadUntilClosed(fd, std::chrono::milliseconds(100));
			// The length is given because a literal "\0" would make an empty string and send
			// nothing.
			loopback::SendAll(fd, std::string(1, '\0'));
			close(fd);
		}
	}

	int fListener = -1;
	int fPort = 0;
	// Atomic because the destructor sets it on the test's thread while Serve reads it on its own.
	std::atomic<bool> fStop{false};
	std::thread fThread;
};

TEST(FrontEndChoiceTest, ModesAreParsedByTheirNamesOnly)
{
	// Names match exactly, case included, and the empty string is refused too, not taken as a way
	// to ask for Automatic. After a refusal the mode must be Automatic.
	struct Case {
		const char* value;
		bool valid;
		FrontEndMode want;
	} cases[] = {
	        {"text", true, FrontEndMode::Text},      {"desktop", true, FrontEndMode::Desktop},
	        {"both", true, FrontEndMode::Both},      {"terminal", true, FrontEndMode::Terminal},
	        {"", false, FrontEndMode::Automatic},    {"Text", false, FrontEndMode::Automatic},
	        {"x11", false, FrontEndMode::Automatic},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.value);
		FrontEndMode mode = FrontEndMode::Automatic;
		EXPECT_EQ(ParseFrontEndMode(c.value, &mode), c.valid);
		EXPECT_EQ(mode, c.want);
	}
}

TEST(FrontEndChoiceTest, TheRuleJoinsTheModeAndWhatCanBeReached)
{
	// The test puts these texts into the reach itself, so finding them in the error shows that a
	// refusal passes on the reasons it was given.
	constexpr const char* kNoBus = "no DBUS_SESSION_BUS_ADDRESS";
	constexpr const char* kNoDisplay = "no DISPLAY";
	constexpr const char* kNoTerminal = "standard input is no terminal";
	// Each row reads as mode, then what is reachable (bus, display, terminal), then the outcome
	// (ok, text, tray, shown, drawn). With "automatic, a terminal on a desktop", display and
	// terminal are both there and only `shown` is true: the desktop wins over the terminal. With
	// pipes and nothing else, automatic falls back to text, while "desktop" and "both" refuse.
	struct Case {
		const char* what;
		FrontEndMode mode;
		bool bus, display, terminal;
		bool ok, text, tray, shown, drawn;
		// What the one line of a refusal names.
		std::vector<const char*> said;
	} cases[] = {
	        {"automatic, pipes",
	         FrontEndMode::Automatic,
	         false,
	         false,
	         false,
	         true,
	         true,
	         false,
	         false,
	         false,
	         {}},
	        {"automatic, a bus",
	         FrontEndMode::Automatic,
	         true,
	         false,
	         false,
	         true,
	         false,
	         true,
	         false,
	         false,
	         {}},
	        {"automatic, a display",
	         FrontEndMode::Automatic,
	         false,
	         true,
	         false,
	         true,
	         false,
	         false,
	         true,
	         false,
	         {}},
	        {"automatic, both",
	         FrontEndMode::Automatic,
	         true,
	         true,
	         false,
	         true,
	         false,
	         true,
	         true,
	         false,
	         {}},
	        {"automatic, a terminal alone",
	         FrontEndMode::Automatic,
	         false,
	         false,
	         true,
	         true,
	         false,
	         false,
	         false,
	         true,
	         {}},
	        {"automatic, a terminal on a desktop",
	         FrontEndMode::Automatic,
	         false,
	         true,
	         true,
	         true,
	         false,
	         false,
	         true,
	         false,
	         {}},
	        {"text, whatever is there",
	         FrontEndMode::Text,
	         true,
	         true,
	         true,
	         true,
	         true,
	         false,
	         false,
	         false,
	         {}},
	        {"desktop, nothing there",
	         FrontEndMode::Desktop,
	         false,
	         false,
	         false,
	         false,
	         false,
	         false,
	         false,
	         false,
	         {kNoBus, kNoDisplay}},
	        {"desktop, a display",
	         FrontEndMode::Desktop,
	         false,
	         true,
	         false,
	         true,
	         false,
	         false,
	         true,
	         false,
	         {}},
	        {"both, nothing there",
	         FrontEndMode::Both,
	         false,
	         false,
	         false,
	         false,
	         false,
	         false,
	         false,
	         false,
	         {kNoBus, kNoDisplay}},
	        {"both, a bus", FrontEndMode::Both, true, false, false, true, true, true, false, false, {}},
	        {"terminal, a terminal",
	         FrontEndMode::Terminal,
	         true,
	         true,
	         true,
	         true,
	         false,
	         false,
	         false,
	         true,
	         {}},
	        {"terminal, pipes",
	         FrontEndMode::Terminal,
	         false,
	         false,
	         false,
	         false,
	         false,
	         false,
	         false,
	         false,
	         {kNoTerminal}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// The reach is filled by hand, so the rule is tested without regard to the machine's own
		// bus, display or terminal.
		DesktopReach reach;
		reach.sessionBus = c.bus;
		reach.busInfo = c.bus ? "unix:path=/run/bus" : kNoBus;
		reach.display = c.display;
		reach.displayInfo = c.display ? ":5" : kNoDisplay;
		reach.terminal = c.terminal;
		reach.terminalInfo = c.terminal ? "" : kNoTerminal;
		FrontEndPlan plan;
		std::string error;
		ASSERT_EQ(PlanFrontEnds(c.mode, reach, &plan, &error), c.ok) << error;
		if (!c.ok) {
			// One line that says what is missing.
			for (const char* missing : c.said)
				EXPECT_NE(error.find(missing), std::string::npos) << error;
			EXPECT_EQ(error.find('\n'), std::string::npos);
			// A refused plan is not looked at; only its error counts.
			continue;
		}
		EXPECT_EQ(plan.text, c.text);
		EXPECT_EQ(plan.desktopTray, c.tray);
		EXPECT_EQ(plan.display, c.shown);
		EXPECT_EQ(plan.terminal, c.drawn);
		EXPECT_FALSE(plan.reason.empty());
	}
}

TEST(FrontEndChoiceTest, TheProbeConnectsToTheSocketsTheEnvironmentNames)
{
	TemporaryFolder folder("front-end-probe");
	ASSERT_FALSE(folder.Path().empty());
	std::string live = (folder.Path() / "live").string();
	// Nothing is ever created at this path, so connecting to it fails.
	std::string dead = (folder.Path() / "dead").string();
	loopback::UnixSocket listener(live, true);
	ASSERT_TRUE(listener.Bound());
	// Both settings keep the surrounding session out: no display is named, and the runtime folder
	// is one without a "bus" socket, which an empty bus address would otherwise lead to.
	EnvironmentValue noDisplay("DISPLAY", "");
	EnvironmentValue runtime("XDG_RUNTIME_DIR", folder.Path().string());

	// An address may list several servers separated by semicolons; one that can be reached is
	// enough, even after a dead one.
	struct Case {
		const char* address;
		bool want;
	} cases[] = {
	        {"", false}, // and no "bus" socket in the runtime folder
	        {"unix:path=DEAD", false},
	        {"unix:path=LIVE", true},
	        {"unix:path=DEAD;unix:path=LIVE,guid=1234", true},
	        {"unix:abstract=newsperch-no-such-bus", false},
	        {"tcp:host=localhost,port=1", true}, // tried by the bus client itself
	};
	for (const Case& c : cases) {
		std::string address = c.address;
		// Both words are four letters long, hence the 4 below. "unix:path=DEAD" becomes
		// "unix:path=" and the folder's path with "/dead". The search goes on until the word is
		// gone, so a path must not contain the word it replaces; the file names are in lower case
		// for that.
		for (auto [word, path] : {std::pair{"DEAD", dead}, std::pair{"LIVE", live}}) {
			size_t at;
			while ((at = address.find(word)) != std::string::npos)
				address.replace(at, 4, path);
		}
		SCOPED_TRACE(address);
		// ProbeDesktop takes no arguments, so the variable has to be set before the call.
		EnvironmentValue bus("DBUS_SESSION_BUS_ADDRESS", address);
		DesktopReach reach = ProbeDesktop();
		EXPECT_EQ(reach.sessionBus, c.want) << reach.busInfo;
		EXPECT_FALSE(reach.display);
	}
}

TEST(FrontEndChoiceTest, ADisplayCountsOnlyWhenItsServerAnswers)
{
	TemporaryFolder folder("front-end-display-probe");
	EnvironmentValue noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder.Path() / "none").string());
	AnsweringDisplay answering;
	ASSERT_TRUE(answering.Ok());
	// Not asserted, since IPv6 may be absent; the check at the end asks Ok() first.
	AnsweringDisplay answering6(AF_INET6);
	// A server that takes connections (the system completes them) and never says a word.
	int silentPort = 0;
	// Nothing here accepts or closes its connections, so the probe has to give up by itself.
	int silent = loopback::Listen(4, &silentPort);
	ASSERT_GE(silent, 0);
	int closedPort = loopback::ClosedPort();
	for (int port : {answering.Port(), silentPort, closedPort})
		ASSERT_GT(port, 6000) << "no display number for the port";
	// Display N listens on TCP port 6000 + N, so port 45123 is display 39123. A port of 6000 or
	// less would give zero or a negative number, hence the check above.
	auto number = [](int port) { return std::to_string(port - 6000); };

	// A server that answers with a refusal still counts as reachable; a connection without an
	// answer does not. The last two rows have no usable display number at all.
	struct Case {
		std::string display;
		bool want;
	} cases[] = {
	        {"127.0.0.1:" + number(answering.Port()), true},
	        {"tcp/127.0.0.1:" + number(answering.Port()) + ".0", true},
	        // As a forwarded display is named; "localhost" may come as ::1 first, which refuses.
	        {"localhost:" + number(answering.Port()) + ".0", true},
	        {"127.0.0.1:" + number(silentPort), false},
	        {"127.0.0.1:" + number(closedPort), false},
	        {"no-such-host.invalid:0", false},
	        {"127.0.0.1:", false},
	        {"127.0.0.1:x", false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.display);
		EnvironmentValue display("DISPLAY", c.display);
		DesktopReach reach = ProbeDesktop();
		EXPECT_EQ(reach.display, c.want) << reach.displayInfo;
		// When a display is not reached, the text for the user must name the one that was tried.
		if (!c.want) {
			EXPECT_NE(reach.displayInfo.find(c.display), std::string::npos) << reach.displayInfo;
		}
	}
	// The brackets keep the address's own colons apart from the one before the display number.
	if (answering6.Ok()) {
		EnvironmentValue display("DISPLAY", "[::1]:" + number(answering6.Port()));
		EXPECT_TRUE(ProbeDesktop().display);
	}
	// Kept open until here: closed before the loop, its port would refuse connections and the
	// silent row would only repeat the closed one.
	close(silent);
}

} // namespace
