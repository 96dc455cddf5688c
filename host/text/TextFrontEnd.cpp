#include "TextFrontEnd.h"

#include <InterfaceDefs.h>
#include <SoundHost.h>
#include <View.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "EventLog.h"
#include "HostText.h"
#include "Tray.h"
#include "WindowWatcher.h"

namespace DeskbarHost {

namespace {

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

} // namespace

TextFrontEnd::TextFrontEnd(HostServices& services, int input) : fServices(services), fInput(input) {}

TextFrontEnd::~TextFrontEnd()
{
	Stop();
}

status_t TextFrontEnd::Start()
{
	if (pipe2(fStopPipe, O_CLOEXEC) != 0) {
		std::perror("deskbar: pipe");
		return B_ERROR;
	}
	fReader = std::thread([this] { ReadCommands(); });
	return B_OK;
}

void TextFrontEnd::Stop()
{
	// Menus that wait for a command close without a choice from now on.
	fChooser.Shutdown();
	if (fReader.joinable()) {
		char byte = 1;
		ssize_t ignored = write(fStopPipe[1], &byte, 1);
		(void)ignored;
		fReader.join();
	}
	for (int& fd : fStopPipe) {
		if (fd >= 0)
			close(fd);
		fd = -1;
	}
}

void TextFrontEnd::SoundPlayed(const std::string& event)
{
	fServices.log.Print(EventLine("sound").Quoted(event).Text());
}

void TextFrontEnd::SoundsPreferencesOpened()
{
	EventLine line("sounds");
	for (const std::string& event : SoundHost::Events())
		line.Quoted(event);
	fServices.log.Print(line.Text());
}

void TextFrontEnd::MenuOpened(const InterfaceHost::MenuDescription& menu)
{
	fServices.log.Print("menu " + DescribeMenu(menu));
}

InterfaceHost::MenuChoice TextFrontEnd::AnswerMenu(const InterfaceHost::MenuDescription& menu)
{
	InterfaceHost::MenuChoice choice;
	std::string error;
	if (!ResolveChoice(fChooser.Next(), menu, &choice, &error)) {
		Error(error);
		choice.clear();
	}
	return choice;
}

void TextFrontEnd::ReadCommands()
{
	bool inputOpen = true;
	std::string pending;
	for (;;) {
		pollfd entries[2] = {{fStopPipe[0], POLLIN, 0}, {inputOpen ? fInput : -1, POLLIN, 0}};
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
		ssize_t got = read(fInput, buffer, sizeof(buffer));
		if (got < 0 && (errno == EINTR || errno == EAGAIN))
			continue;
		if (got <= 0) {
			// Without commands the tray still serves its items, until a signal ends it.
			inputOpen = false;
			if (!pending.empty() && !Execute(pending)) {
				fServices.requestStop();
				return;
			}
			pending.clear();
			continue;
		}
		pending.append(buffer, size_t(got));
		size_t end;
		while ((end = pending.find('\n')) != std::string::npos) {
			std::string line = pending.substr(0, end);
			pending.erase(0, end + 1);
			if (!Execute(line)) {
				fServices.requestStop();
				return;
			}
		}
	}
}

bool TextFrontEnd::Execute(const std::string& line)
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
		for (const TrayItem& item : fServices.tray.Items())
			fServices.log.Print(EventLine("item").Number(item.id).Quoted(item.name).Quoted(item.path).Text());
		break;
	case HostCommand::Kind::Windows:
		for (const std::string& description : fServices.windows.Describe())
			fServices.log.Print(description);
		break;
	case HostCommand::Kind::Quit:
		return false;
	case HostCommand::Kind::Help: {
		std::string help = CommandHelp();
		size_t start = 0;
		while (start < help.size()) {
			size_t end = help.find('\n', start);
			fServices.log.Print(EventLine("help").Quoted(help.substr(start, end - start)).Text());
			if (end == std::string::npos)
				break;
			start = end + 1;
		}
		break;
	}
	}
	return true;
}

void TextFrontEnd::Error(const std::string& text)
{
	fServices.log.Print(EventLine("error").Quoted(text).Text());
}

void TextFrontEnd::Click(const HostCommand& command)
{
	TrayItem item;
	if (!fServices.tray.FindItem(command.target, &item)) {
		Error("no item " +
		      (command.target.byId ? std::to_string(command.target.id) : Quote(command.target.name)));
		return;
	}
	if (command.hasChoice)
		fChooser.Queue(command.choice);
	BPoint where = Center(item.frame);
	InterfaceHost::window_id tray = fServices.tray.WindowId();
	InterfaceHost::PostMouseDown(tray, where, command.buttons, false, kTextOrigin);
	InterfaceHost::PostMouseUp(tray, where);
}

void TextFrontEnd::Close(const Target& target)
{
	std::vector<InterfaceHost::WindowInfo> windows = InterfaceHost::ShownWindows();
	for (auto window = windows.rbegin(); window != windows.rend(); window++) {
		if (window->id == fServices.tray.WindowId())
			continue;
		if (target.byId ? window->id == target.id : window->title == target.name) {
			InterfaceHost::PostCloseRequest(window->id);
			return;
		}
	}
	Error("no window " + (target.byId ? std::to_string(target.id) : Quote(target.name)));
}

void TextFrontEnd::Type(const std::string& control, const std::string& text)
{
	FoundView found;
	if (!FindView(fServices.tray.WindowId(), "BTextControl", control, &found)) {
		Error("no text control " + Quote(control));
		return;
	}
	// Clicking gives the field the focus; what it holds then goes, one character a key.
	BPoint where = Center(found.hasField ? found.field.frame : found.view.frame);
	InterfaceHost::PostMouseDown(found.window, where, B_PRIMARY_MOUSE_BUTTON, false, kTextOrigin);
	InterfaceHost::PostMouseUp(found.window, where);
	// The click puts the caret where it lands; the erasing starts from the end.
	InterfaceHost::PostKey(found.window, char(B_END));
	for (size_t i = CountCharacters(found.view.text); i > 0; i--)
		InterfaceHost::PostKey(found.window, char(B_BACKSPACE));
	InterfaceHost::PostText(found.window, text.c_str());
}

void TextFrontEnd::Press(const std::string& label)
{
	FoundView found;
	if (!FindView(fServices.tray.WindowId(), "BButton", label, &found)) {
		Error("no button " + Quote(label));
		return;
	}
	InterfaceHost::PostClick(found.window, found.classIndex);
}

} // namespace DeskbarHost
