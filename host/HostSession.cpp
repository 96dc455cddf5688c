#include "HostSession.h"

#include <AppDefs.h>
#include <InterfaceHost.h>
#include <Message.h>
#include <Roster.h>
#include <RosterHost.h>
#include <SoundHost.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "DeskbarServer.h"
#include "DeskbarSocket.h"
#include "EventLog.h"
#include "FrontEnd.h"
#include "FrontEndFactory.h"
#include "HostText.h"
#include "OutputCapture.h"
#include "RememberedItems.h"
#include "TextFrontEnd.h"
#include "Tray.h"
#include "WindowWatcher.h"

namespace DeskbarHost {

namespace {

constexpr bigtime_t kWindowsCloseTimeout = 2000000;
constexpr bigtime_t kTrayStopTimeout = 2000000;

int sSignalPipe[2] = {-1, -1};

void OnStopSignal(int)
{
	char byte = 1;
	// A full pipe means a stop is pending already.
	ssize_t ignored = write(sSignalPipe[1], &byte, 1);
	(void)ignored;
}

class Session {
public:
	explicit Session(const HostOptions& options) : fOptions(options) {}

	int Run()
	{
		DesktopReach reach = ProbeDesktop();
		if (!HasDesktopTray()) {
			reach.sessionBus = false;
			reach.busInfo = "this build has no desktop tray";
		}
		if (!HasDisplay()) {
			reach.display = false;
			reach.displayInfo = "this build has no X display front end";
		}
		std::string error;
		if (!PlanFrontEnds(fOptions.frontEnd, reach, &fPlan, &error)) {
			std::fprintf(stderr, "deskbar: %s\n", error.c_str());
			return 1;
		}
		std::fprintf(stderr, "deskbar: %s\n", fPlan.reason.c_str());

		if (pipe2(sSignalPipe, O_CLOEXEC) != 0) {
			std::perror("deskbar: pipe");
			return 1;
		}
		struct sigaction action = {};
		action.sa_handler = OnStopSignal;
		sigemptyset(&action.sa_mask);
		sigaction(SIGINT, &action, nullptr);
		sigaction(SIGTERM, &action, nullptr);
		// A reader of our output that has gone must not end the desktop's tray.
		signal(SIGPIPE, SIG_IGN);

		// Standard output carries the event lines only for the text front end; without it the
		// lines go nowhere and the items' own output stays where it was.
		if (fPlan.text) {
			if (fCapture.Start() != B_OK) {
				std::perror("deskbar: cannot take over standard output");
				return 1;
			}
			fLog = std::make_unique<EventLog>(fCapture.EventFd());
			fCapture.Attach(*fLog);
		} else {
			fLog = std::make_unique<EventLog>(-1);
		}
		InstallHooks();

		fTray = std::make_unique<Tray>(*fLog);
		fTray->SetTransparentBackground(fPlan.desktopTray || fPlan.display);
		fRemembered = std::make_unique<RememberedItems>(RememberedItems::DefaultPath());
		fTray->SetChangeListener([this] { fRemembered->Remember(*fTray); });
		fTray->SetItemListener([this](const TrayItem& item, bool added) {
			for (auto& frontEnd : fFrontEnds) {
				if (added)
					frontEnd->ItemAdded(item);
				else
					frontEnd->ItemRemoved(item.id, item.name);
			}
		});
		if (fTray->Start() != B_OK) {
			std::fprintf(stderr, "deskbar: cannot show the tray\n");
			return 1;
		}
		fWatcher = std::make_unique<WindowWatcher>(*fLog, fTray->WindowId());

		if (!StartFrontEnds()) {
			Shutdown();
			return 1;
		}

		std::string folder = BPrivate::deskbar_runtime_folder();
		std::string socketPath = BPrivate::deskbar_socket_path();
		status_t status = fServer.Start(folder, socketPath, [this](const BMessage& request, BMessage* reply) {
			fTray->HandleRequest(request, reply, [this] { return fServer.Stopping(); });
		});
		if (status != B_OK) {
			std::fprintf(stderr, "deskbar: cannot serve at %s: %s\n", socketPath.c_str(),
			             status == B_NAME_IN_USE ? "another Deskbar runs there" : StatusName(status).c_str());
			Shutdown();
			return 1;
		}
		fLog->Print(EventLine("ready").Quoted(socketPath).Text());
		// Only the one host that serves the session brings the items back; their "added" lines
		// follow the ready line.
		fRemembered->Restore(*fTray);

		WaitForStop();
		Shutdown();
		fLog->Print("stopped");
		return 0;
	}

private:
	// The front ends are made before the tray's items can come and live until the process ends:
	// a view's thread may still be reporting to one while the host shuts down.
	bool StartFrontEnds()
	{
		fServices = std::make_unique<HostServices>(HostServices{
		        *fLog, *fTray, *fWatcher, fPresence, [] { OnStopSignal(0); }, fOptions.recordLaunches});
		std::vector<std::unique_ptr<FrontEnd>> made;
		if (fPlan.text)
			made.push_back(std::make_unique<TextFrontEnd>(*fServices, STDIN_FILENO));
		if (fPlan.desktopTray)
			made.push_back(MakeDesktopTray(*fServices));
		if (fPlan.display)
			made.push_back(MakeDisplay(*fServices));
		for (auto& frontEnd : made) {
			if (frontEnd == nullptr || frontEnd->Start() != B_OK)
				return false;
			fFrontEnds.push_back(std::move(frontEnd));
		}
		return true;
	}

	FrontEnd* FrontEndOf(int32 origin)
	{
		const char* name = origin == kTextOrigin          ? "text"
		                   : origin == kDesktopTrayOrigin ? "desktop tray"
		                   : origin == kDisplayOrigin     ? "X11 display"
		                                                  : nullptr;
		FrontEnd* text = nullptr;
		for (auto& frontEnd : fFrontEnds) {
			if (name != nullptr && std::strcmp(frontEnd->Name(), name) == 0)
				return frontEnd.get();
			if (std::strcmp(frontEnd->Name(), "text") == 0)
				text = frontEnd.get();
		}
		// A menu that no front end's click opened is answered where a person types.
		return origin == kNoOrigin ? text : nullptr;
	}

	void InstallHooks()
	{
		fSoundSink = SoundHost::Sinks().Install([this](const char* event) {
			for (auto& frontEnd : fFrontEnds)
				frontEnd->SoundPlayed(event);
		});
		fSoundsPreferences = RosterHost::SoundsPreferences().Install([this](const BMessage*) {
			for (auto& frontEnd : fFrontEnds)
				frontEnd->SoundsPreferencesOpened();
			return status_t(B_OK);
		});
		if (fOptions.recordLaunches) {
			fBrowserLaunch = RosterHost::BrowserLaunches().Install(
			        [this](const char*, const BMessage* message) { return RecordLaunch(message); });
		}
		// A page that does not open must not just vanish: the person who chose it learns why.
		fBrowserRefusal = RosterHost::BrowserRefusals().Install(
		        [this](const char* url, const char* reason) { ReportRefusal(url, reason); });
		fMenuTracker = InterfaceHost::MenuTrackers().Install(
		        [this](const InterfaceHost::MenuDescription& menu) { return ChooseFromMenu(menu); });
	}

	status_t RecordLaunch(const BMessage* message)
	{
		std::string line = EventLine("launch").Quoted(B_WEB_BROWSER_SIGNATURE).Text();
		if (message != nullptr)
			line += " " + Quote(FourCC(message->what)) + DescribeFields(*message);
		fLog->Print(line);
		return B_OK;
	}

	void ReportRefusal(const char* url, const char* reason)
	{
		std::string text =
		        "not opened: " + (url != nullptr ? Quote(url) : std::string("no URL")) + ": " + reason;
		std::fprintf(stderr, "deskbar: %s\n", text.c_str());
		fLog->Print(EventLine("error").Quoted(text).Text());
	}

	InterfaceHost::MenuChoice ChooseFromMenu(const InterfaceHost::MenuDescription& menu)
	{
		for (auto& frontEnd : fFrontEnds)
			frontEnd->MenuOpened(menu);
		FrontEnd* owner = FrontEndOf(menu.origin);
		return owner != nullptr ? owner->AnswerMenu(menu) : InterfaceHost::MenuChoice();
	}

	// Each removal waits for the calls in flight, which may still reach the front ends and the log.
	void RemoveHooks()
	{
		InterfaceHost::MenuTrackers().Remove(std::exchange(fMenuTracker, 0));
		RosterHost::BrowserRefusals().Remove(std::exchange(fBrowserRefusal, 0));
		RosterHost::BrowserLaunches().Remove(std::exchange(fBrowserLaunch, 0));
		RosterHost::SoundsPreferences().Remove(std::exchange(fSoundsPreferences, 0));
		SoundHost::Sinks().Remove(std::exchange(fSoundSink, 0));
	}

	void WaitForStop()
	{
		for (;;) {
			pollfd entry = {sSignalPipe[0], POLLIN, 0};
			if (poll(&entry, 1, -1) < 0 && errno == EINTR)
				continue;
			return;
		}
	}

	void Shutdown()
	{
		fServer.Stop();
		for (auto& frontEnd : fFrontEnds)
			frontEnd->Stop();
		// Other windows get their close box, so that they part as they would from a person. A
		// hidden window may still be tearing itself down, so the wait is for it to have gone.
		std::vector<InterfaceHost::window_id> closing;
		for (const InterfaceHost::WindowInfo& window : InterfaceHost::ShownWindows()) {
			if (window.id != fTray->WindowId() && InterfaceHost::PostCloseRequest(window.id) == B_OK)
				closing.push_back(window.id);
		}
		fWatcher->WaitUntilClosed(closing, kWindowsCloseTimeout);
		fTray->Stop(kTrayStopTimeout);
		fWatcher.reset();
		RemoveHooks();
		fCapture.Stop();
	}

	HostOptions fOptions;
	FrontEndPlan fPlan;
	OutputCapture fCapture;
	std::unique_ptr<EventLog> fLog;
	std::unique_ptr<Tray> fTray;
	std::unique_ptr<RememberedItems> fRemembered;
	std::unique_ptr<WindowWatcher> fWatcher;
	TrayPresence fPresence;
	std::unique_ptr<HostServices> fServices;
	// Filled on the session's thread before the socket serves; only read afterwards.
	std::vector<std::unique_ptr<FrontEnd>> fFrontEnds;
	DeskbarServer fServer;
	// The host's hooks into the platform, 0 when not installed.
	int32 fSoundSink = 0;
	int32 fSoundsPreferences = 0;
	int32 fBrowserLaunch = 0;
	int32 fBrowserRefusal = 0;
	int32 fMenuTracker = 0;
};

} // namespace

int RunHost(const HostOptions& options)
{
	// Never destroyed: the process ends with _exit while threads of the items may still use
	// what the session installed.
	Session* session = new Session(options);
	return session->Run();
}

} // namespace DeskbarHost
