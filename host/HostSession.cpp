#include "HostSession.h"

#include <AppDefs.h>
#include <InterfaceHost.h>
#include <Message.h>
#include <Roster.h>
#include <RosterHost.h>
#include <SoundHost.h>

#include <signal.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "DeskbarServer.h"
#include "DeskbarSocket.h"
#include "EventLoop.h"
#include "FrontEnd.h"
#include "FrontEndFactory.h"
#include "FrontEnds.h"
#include "HeapTrim.h"
#include "HostText.h"
#include "MenuBroker.h"
#include "RememberedItems.h"
#include "Tray.h"
#include "Troubles.h"
#include "ViewWatcher.h"
#include "WindowWatcher.h"

namespace DeskbarHost {

namespace {

constexpr bigtime_t kWindowsCloseTimeout = 2000000;
constexpr bigtime_t kTrayStopTimeout = 2000000;
// Long enough that a burst of work (a check, its news and the sounds) has ended.
constexpr bigtime_t kQuietBeforeTrim = 10000000;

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
		if (!HasTerminal()) {
			reach.terminal = false;
			reach.terminalInfo = "this build has no terminal front end";
		}
		std::string error;
		if (!PlanFrontEnds(fOptions.frontEnd, reach, &fPlan, &error)) {
			SayTrouble(error);
			return 1;
		}
		SayTrouble(fPlan.reason);

		if (!fLoop.IsValid()) {
			SayTrouble("the session cannot wait for its signals");
			return 1;
		}
		fLoop.WatchSignal(SIGINT, [this] { fLoop.Quit(); });
		fLoop.WatchSignal(SIGTERM, [this] { fLoop.Quit(); });
		// A reader of our output that has gone must not end the desktop's tray.
		signal(SIGPIPE, SIG_IGN);

		// The heap gives back what a burst of work left once the host is quiet again.
		fFrontEnds.OnEveryEvent([this] { fTrim.Touch(); });
		InstallHooks();
		fTray = std::make_unique<Tray>(fFrontEnds);
		// Where the items draw nothing, the desktop's own colour shows: the panel's, the tray's that
		// the icon docks in, or the terminal's.
		fTray->SetTransparentBackground(fPlan.desktopTray || fPlan.display || fPlan.terminal);
		fRemembered = std::make_unique<RememberedItems>(RememberedItems::DefaultPath());
		fTray->SetChangeListener([this] { fRemembered->Remember(*fTray); });
		fTray->SetItemListener([this](const TrayItem& item, bool added) {
			if (added)
				fViews->ItemAdded(item);
			else
				fViews->ItemRemoved(item.id);
		});
		if (fTray->Start() != B_OK) {
			SayTrouble("cannot show the tray");
			return 1;
		}
		fViews = std::make_unique<ViewWatcher>(*fTray, fFrontEnds, fLoop);
		fMenus = std::make_unique<MenuBroker>(*fViews);
		fWatcher = std::make_unique<WindowWatcher>(fFrontEnds, fTray->WindowId());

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
			SayTrouble("cannot serve at " + socketPath + ": " +
			           (status == B_NAME_IN_USE ? std::string("another Deskbar runs there")
			                                    : StatusName(status)));
			Shutdown();
			return 1;
		}
		fFrontEnds.Ready(socketPath);
		// Only the one host that serves the session brings the items back; their "added" lines
		// follow the ready line.
		fRemembered->Restore(*fTray);

		fLoop.Run();
		Shutdown();
		fFrontEnds.Stopped();
		return 0;
	}

private:
	// The front ends are made before the tray's items can come and live until the process ends:
	// a view's thread may still be reporting to one while the host shuts down.
	bool StartFrontEnds()
	{
		fServices = std::make_unique<HostServices>(
		        HostServices{fFrontEnds, *fTray, *fViews, *fMenus, *fWatcher, fPresence,
		                     [this] { fLoop.Quit(); }, fOptions.recordLaunches});
		std::vector<std::unique_ptr<FrontEnd>> made;
		if (fPlan.text)
			made.push_back(MakeTextFrontEnd(*fServices));
		if (fPlan.desktopTray)
			made.push_back(MakeDesktopTray(*fServices));
		if (fPlan.display)
			made.push_back(MakeDisplay(*fServices));
		if (fPlan.terminal)
			made.push_back(MakeTerminal(*fServices));
		for (auto& frontEnd : made) {
			if (frontEnd == nullptr)
				return false;
			fFrontEnds.Add(std::move(frontEnd));
		}
		SetTroubleListener(&fFrontEnds);
		return fFrontEnds.StartAll();
	}

	void InstallHooks()
	{
		fSoundSink = SoundHost::Sinks().Install(
		        [this](const char* event) { fFrontEnds.SoundPlayed(event, Tray::ItemBeingServed()); });
		fSoundsPreferences = RosterHost::SoundsPreferences().Install([this](const BMessage*) {
			fFrontEnds.SoundsPreferencesOpened();
			return status_t(B_OK);
		});
		if (fOptions.recordLaunches) {
			fBrowserLaunch =
			        RosterHost::BrowserLaunches().Install([this](const char*, const BMessage* message) {
				        fFrontEnds.LaunchRecorded(B_WEB_BROWSER_SIGNATURE, message);
				        return status_t(B_OK);
			        });
		}
		// A page that does not open must not just vanish: the person who chose it learns why.
		fBrowserRefusal = RosterHost::BrowserRefusals().Install([this](const char* url, const char* reason) {
			std::optional<std::string> page;
			if (url != nullptr)
				page = url;
			SayTrouble("not opened: " + (page ? Quote(*page) : std::string("no URL")) + ": " + reason);
			fFrontEnds.PageNotOpened(page, reason);
		});
		fMenuTracker = InterfaceHost::MenuTrackers().Install(
		        [this](const InterfaceHost::MenuDescription& menu) { return ChooseFromMenu(menu); });
	}

	InterfaceHost::MenuChoice ChooseFromMenu(const InterfaceHost::MenuDescription& menu)
	{
		// A replay carries out what a person chose in the panel's copy of the menu, which the
		// front ends were told of when it opened there.
		if (menu.origin == kReplayOrigin)
			return fMenus->AnswerReplay(menu);
		fFrontEnds.MenuOpened(menu);
		FrontEnd* owner = fFrontEnds.ByOrigin(menu.origin);
		return owner != nullptr ? owner->AnswerMenu(menu) : InterfaceHost::MenuChoice();
	}

	// Each removal waits for the calls in flight, which may still reach the front ends.
	void RemoveHooks()
	{
		InterfaceHost::MenuTrackers().Remove(std::exchange(fMenuTracker, 0));
		RosterHost::BrowserRefusals().Remove(std::exchange(fBrowserRefusal, 0));
		RosterHost::BrowserLaunches().Remove(std::exchange(fBrowserLaunch, 0));
		RosterHost::SoundsPreferences().Remove(std::exchange(fSoundsPreferences, 0));
		SoundHost::Sinks().Remove(std::exchange(fSoundSink, 0));
	}

	void Shutdown()
	{
		fServer.Stop();
		fFrontEnds.StopAll();
		// Other windows get their close box, so that they part as they would from a person. A
		// hidden window may still be tearing itself down, so the wait is for it to have gone.
		std::vector<InterfaceHost::window_id> closing;
		for (const InterfaceHost::WindowInfo& window : InterfaceHost::ShownWindows()) {
			if (window.id != fTray->WindowId() && InterfaceHost::PostCloseRequest(window.id) == B_OK)
				closing.push_back(window.id);
		}
		if (fWatcher != nullptr)
			fWatcher->WaitUntilClosed(closing, kWindowsCloseTimeout);
		if (fViews != nullptr)
			fViews->Stop();
		fTray->Stop(kTrayStopTimeout);
		fWatcher.reset();
		RemoveHooks();
	}

	HostOptions fOptions;
	FrontEndPlan fPlan;
	EventLoop fLoop;
	HeapTrim fTrim{fLoop, kQuietBeforeTrim};
	FrontEnds fFrontEnds;
	std::unique_ptr<Tray> fTray;
	std::unique_ptr<RememberedItems> fRemembered;
	std::unique_ptr<ViewWatcher> fViews;
	std::unique_ptr<MenuBroker> fMenus;
	std::unique_ptr<WindowWatcher> fWatcher;
	TrayPresence fPresence;
	std::unique_ptr<HostServices> fServices;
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
