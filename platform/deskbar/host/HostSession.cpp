#include "HostSession.h"

#include <AppDefs.h>
#include <Beep.h>
#include <BeepSink.h>
#include <InterfaceHost.h>
#include <Message.h>
#include <Roster.h>
#include <RosterHost.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "DeskbarServer.h"
#include "DeskbarSocket.h"
#include "EventLog.h"
#include "FrontEnd.h"
#include "FrontEndFactory.h"
#include "HostText.h"
#include "OutputCapture.h"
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

std::string FourCC(uint32 code)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = char((code >> shift) & 0xff);
		text += c >= 0x20 && c < 0x7f ? c : '.';
	}
	return text;
}

// The message's fields as `"name"=value` words: strings quoted, numbers and truth values as they
// are, every other type by its type code.
std::string DescribeFields(const BMessage& message)
{
	std::string out;
	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 index = 0; index < count; index++) {
			std::string value;
			const char* string = nullptr;
			int32 number = 0;
			int64 wide = 0;
			bool truth = false;
			if (type == B_STRING_TYPE && message.FindString(name, index, &string) == B_OK)
				value = Quote(string);
			else if (type == B_INT32_TYPE && message.FindInt32(name, index, &number) == B_OK)
				value = std::to_string(number);
			else if (type == B_INT64_TYPE && message.FindInt64(name, index, &wide) == B_OK)
				value = std::to_string(wide);
			else if (type == B_BOOL_TYPE && message.FindBool(name, index, &truth) == B_OK)
				value = truth ? "true" : "false";
			else
				value = "'" + FourCC(type) + "'";
			out += " " + Quote(name) + "=" + value;
		}
	}
	return out;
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
		set_system_beep_sink([this](const char* event) {
			for (auto& frontEnd : fFrontEnds)
				frontEnd->SoundPlayed(event);
		});
		set_sounds_preferences_hook([this](const BMessage*) {
			for (auto& frontEnd : fFrontEnds)
				frontEnd->SoundsPreferencesOpened();
			return status_t(B_OK);
		});
		if (fOptions.recordLaunches) {
			set_browser_launch_hook([this](const char*, const BMessage* message) {
				std::string line = EventLine("launch").Quoted(B_WEB_BROWSER_SIGNATURE).Text();
				if (message != nullptr)
					line += " " + Quote(FourCC(message->what)) + DescribeFields(*message);
				fLog->Print(line);
				return status_t(B_OK);
			});
		}
		// A page that does not open must not just vanish: the person who chose it learns why.
		set_browser_refusal_hook([this](const char* url, const char* reason) {
			std::string text =
			        "not opened: " + (url != nullptr ? Quote(url) : std::string("no URL")) + ": " + reason;
			std::fprintf(stderr, "deskbar: %s\n", text.c_str());
			fLog->Print(EventLine("error").Quoted(text).Text());
		});
		InterfaceHost::SetMenuTracker([this](const InterfaceHost::MenuDescription& menu) {
			for (auto& frontEnd : fFrontEnds)
				frontEnd->MenuOpened(menu);
			FrontEnd* owner = FrontEndOf(menu.origin);
			return owner != nullptr ? owner->AnswerMenu(menu) : InterfaceHost::MenuChoice();
		});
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
		InterfaceHost::SetMenuTracker(nullptr);
		set_system_beep_sink(nullptr);
		fCapture.Stop();
	}

	HostOptions fOptions;
	FrontEndPlan fPlan;
	OutputCapture fCapture;
	std::unique_ptr<EventLog> fLog;
	std::unique_ptr<Tray> fTray;
	std::unique_ptr<WindowWatcher> fWatcher;
	TrayPresence fPresence;
	std::unique_ptr<HostServices> fServices;
	// Filled on the session's thread before the socket serves; only read afterwards.
	std::vector<std::unique_ptr<FrontEnd>> fFrontEnds;
	DeskbarServer fServer;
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
