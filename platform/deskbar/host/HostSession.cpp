#include "HostSession.h"

#include <AppDefs.h>
#include <Beep.h>
#include <BeepSink.h>
#include <InterfaceDefs.h>
#include <InterfaceHost.h>
#include <Message.h>
#include <OS.h>
#include <Roster.h>
#include <RosterHost.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "DeskbarServer.h"
#include "DeskbarSocket.h"
#include "EventLog.h"
#include "HostCommand.h"
#include "HostText.h"
#include "MenuChooser.h"
#include "OutputCapture.h"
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

struct FoundView {
	InterfaceHost::window_id window = -1;
	InterfaceHost::ViewInfo view;
	// The view's own editable child, for a text control.
	InterfaceHost::ViewInfo field;
	bool hasField = false;
	// Among the window's views of the same class, in the tree's order.
	int32 classIndex = -1;
};

// The newest shown window (not `ignored`) with a view of `className` whose label (or view
// name) is `label`.
bool FindView(InterfaceHost::window_id ignored, const char* className, const std::string& label,
              FoundView* found)
{
	std::vector<InterfaceHost::WindowInfo> windows = InterfaceHost::ShownWindows();
	for (auto window = windows.rbegin(); window != windows.rend(); window++) {
		if (window->id == ignored)
			continue;
		std::vector<InterfaceHost::ViewInfo> views;
		if (InterfaceHost::GetViews(window->id, &views) != B_OK)
			continue;
		int32 classIndex = 0;
		for (size_t i = 0; i < views.size(); i++) {
			if (views[i].className != className)
				continue;
			if (views[i].label == label || (views[i].label.empty() && views[i].name == label)) {
				found->window = window->id;
				found->view = views[i];
				found->classIndex = classIndex;
				if (i + 1 < views.size() && views[i + 1].depth > views[i].depth) {
					found->field = views[i + 1];
					found->hasField = true;
				}
				return true;
			}
			classIndex++;
		}
	}
	return false;
}

BPoint Center(BRect frame)
{
	return BPoint(float(int32((frame.left + frame.right) / 2)), float(int32((frame.top + frame.bottom) / 2)));
}

size_t CountCharacters(const std::string& text)
{
	size_t count = 0;
	for (unsigned char c : text) {
		if ((c & 0xc0) != 0x80)
			count++;
	}
	return count;
}

class Session {
public:
	explicit Session(const HostOptions& options) : fOptions(options) {}

	int Run()
	{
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

		if (fCapture.Start() != B_OK) {
			std::perror("deskbar: cannot take over standard output");
			return 1;
		}
		fLog = std::make_unique<EventLog>(fCapture.EventFd());
		fCapture.Attach(*fLog);
		InstallHooks();

		fTray = std::make_unique<Tray>(*fLog);
		if (fTray->Start() != B_OK) {
			std::fprintf(stderr, "deskbar: cannot show the tray\n");
			return 1;
		}
		fWatcher = std::make_unique<WindowWatcher>(*fLog, fTray->WindowId());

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

		ReadCommands();
		Shutdown();
		fLog->Print("stopped");
		return 0;
	}

private:
	void InstallHooks()
	{
		set_system_beep_sink(
		        [this](const char* event) { fLog->Print(EventLine("sound").Quoted(event).Text()); });
		set_sounds_preferences_hook([this](const BMessage*) {
			EventLine line("sounds");
			for (const std::string& event : system_beep_events())
				line.Quoted(event);
			fLog->Print(line.Text());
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
			Error(text);
		});
		InterfaceHost::SetMenuTracker([this](const InterfaceHost::MenuDescription& menu) {
			fLog->Print("menu " + DescribeMenu(menu));
			InterfaceHost::MenuChoice choice;
			std::string error;
			if (!ResolveChoice(fChooser.Next(), menu, &choice, &error)) {
				fLog->Print(EventLine("error").Quoted(error).Text());
				choice.clear();
			}
			return choice;
		});
	}

	void ReadCommands()
	{
		bool inputOpen = true;
		std::string pending;
		for (;;) {
			pollfd entries[2] = {{sSignalPipe[0], POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
			if (poll(entries, 2, -1) < 0) {
				if (errno == EINTR)
					continue;
				return;
			}
			if (entries[0].revents != 0)
				return;
			if (entries[1].revents == 0)
				continue;
			char buffer[4096];
			ssize_t got = read(STDIN_FILENO, buffer, sizeof(buffer));
			if (got < 0 && (errno == EINTR || errno == EAGAIN))
				continue;
			if (got <= 0) {
				// Without commands the tray still serves its items, until a signal ends it.
				inputOpen = false;
				if (!pending.empty() && !Execute(pending))
					return;
				continue;
			}
			pending.append(buffer, size_t(got));
			size_t end;
			while ((end = pending.find('\n')) != std::string::npos) {
				std::string line = pending.substr(0, end);
				pending.erase(0, end + 1);
				if (!Execute(line))
					return;
			}
		}
	}

	// False for the quit command.
	bool Execute(const std::string& line)
	{
		std::vector<Word> words;
		std::string error;
		HostCommand command;
		if (!SplitWords(line, &words, &error) || !ParseCommand(words, &command, &error)) {
			if (!error.empty())
				Error(error);
			return true;
		}
		switch (command.kind) {
		case HostCommand::Kind::Click:
			Click(command);
			break;
		case HostCommand::Kind::Menu:
			fChooser.Queue(command.choice);
			break;
		case HostCommand::Kind::Close:
			Close(command.target);
			break;
		case HostCommand::Kind::Type:
			Type(command.control, command.text);
			break;
		case HostCommand::Kind::Press:
			Press(command.control);
			break;
		case HostCommand::Kind::Items:
			for (const TrayItem& item : fTray->Items())
				fLog->Print(EventLine("item").Number(item.id).Quoted(item.name).Quoted(item.path).Text());
			break;
		case HostCommand::Kind::Windows:
			for (const std::string& description : fWatcher->Describe())
				fLog->Print(description);
			break;
		case HostCommand::Kind::Quit:
			return false;
		case HostCommand::Kind::Help: {
			std::string help = CommandHelp();
			size_t start = 0;
			while (start < help.size()) {
				size_t end = help.find('\n', start);
				fLog->Print(EventLine("help").Quoted(help.substr(start, end - start)).Text());
				if (end == std::string::npos)
					break;
				start = end + 1;
			}
			break;
		}
		}
		return true;
	}

	void Error(const std::string& text) { fLog->Print(EventLine("error").Quoted(text).Text()); }

	void Click(const HostCommand& command)
	{
		TrayItem item;
		if (!fTray->FindItem(command.target, &item)) {
			Error("no item " +
			      (command.target.byId ? std::to_string(command.target.id) : Quote(command.target.name)));
			return;
		}
		if (command.hasChoice)
			fChooser.Queue(command.choice);
		BPoint where = Center(item.frame);
		InterfaceHost::PostMouseDown(fTray->WindowId(), where, command.buttons);
		InterfaceHost::PostMouseUp(fTray->WindowId(), where);
	}

	void Close(const Target& target)
	{
		std::vector<InterfaceHost::WindowInfo> windows = InterfaceHost::ShownWindows();
		for (auto window = windows.rbegin(); window != windows.rend(); window++) {
			if (window->id == fTray->WindowId())
				continue;
			if (target.byId ? window->id == target.id : window->title == target.name) {
				InterfaceHost::PostCloseRequest(window->id);
				return;
			}
		}
		Error("no window " + (target.byId ? std::to_string(target.id) : Quote(target.name)));
	}

	void Type(const std::string& control, const std::string& text)
	{
		FoundView found;
		if (!FindView(fTray->WindowId(), "BTextControl", control, &found)) {
			Error("no text control " + Quote(control));
			return;
		}
		// Clicking gives the field the focus; what it holds then goes, one character a key.
		BPoint where = Center(found.hasField ? found.field.frame : found.view.frame);
		InterfaceHost::PostMouseDown(found.window, where, B_PRIMARY_MOUSE_BUTTON);
		InterfaceHost::PostMouseUp(found.window, where);
		for (size_t i = CountCharacters(found.view.text); i > 0; i--)
			InterfaceHost::PostKey(found.window, char(B_BACKSPACE));
		InterfaceHost::PostText(found.window, text.c_str());
	}

	void Press(const std::string& label)
	{
		FoundView found;
		if (!FindView(fTray->WindowId(), "BButton", label, &found)) {
			Error("no button " + Quote(label));
			return;
		}
		InterfaceHost::PostClick(found.window, found.classIndex);
	}

	void Shutdown()
	{
		fServer.Stop();
		fChooser.Shutdown();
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
	OutputCapture fCapture;
	std::unique_ptr<EventLog> fLog;
	MenuChooser fChooser;
	std::unique_ptr<Tray> fTray;
	std::unique_ptr<WindowWatcher> fWatcher;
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
