/*
 * Prints the host's events as text lines and carries out the commands it reads from a descriptor.
 * Start puts the output capture in place, builds the log on the descriptor it saved and then has
 * the loop watch both the commands and the captured output. Input goes from ReadCommands through
 * ExecuteLine to Execute, which queues menu choices, posts input to windows or lists state.
 * AnswerMenu waits for those queued choices, so it must not run on the loop's thread, which is the
 * one that queues them.
 */
#include "TextFrontEnd.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <SoundHost.h>
#include <View.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HostText.h"
#include "MenuBroker.h"
#include "Tray.h"
#include "Troubles.h"
#include "ViewWatcher.h"
#include "WindowWatcher.h"

namespace DeskbarHost {

namespace {

// What Type and Press need to post their input: Type aims at the field's frame, Press goes by
// classIndex.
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
	// Walked from the back, so of several matching windows the last in the list wins.
	for (auto window = windows.rbegin(); window != windows.rend(); window++) {
		if (window->id == ignored)
			continue;
		std::vector<InterfaceHost::ViewInfo> views;
		// A window whose views cannot be read is passed over, and the search goes on with the
		// next.
		if (InterfaceHost::GetViews(window->id, &views) != B_OK)
			continue;
		int32 classIndex = 0;
		for (size_t i = 0; i < views.size(); i++) {
			if (views[i].className != className)
				continue;
			// The name counts only for a view without a label: one labelled "OK" and named
			// "cancel" is not found as "cancel".
			if (views[i].label == label || (views[i].label.empty() && views[i].name == label)) {
				found->window = window->id;
				found->view = views[i];
				found->classIndex = classIndex;
				// The next entry is the view's first child if it lies deeper. Its class is not
				// checked here.
				if (i + 1 < views.size() && views[i + 1].depth > views[i].depth) {
					found->field = views[i + 1];
					found->hasField = true;
				}
				return true;
			}
			// Views of the class with another label count too, so the third one has index 2.
			classIndex++;
		}
	}
	return false;
}

BPoint Center(BRect frame)
{
	return BPoint(float(int32((frame.left + frame.right) / 2)), float(int32((frame.top + frame.bottom) / 2)));
}

// An id appears bare and a name quoted, so item 12 and an item named "12" read differently in an
// error.
std::string Named(const Target& target)
{
	return target.byId ? std::to_string(target.id) : Quote(target.name);
}

} // namespace

std::string DescribeWindow(const WindowReport& window)
{
	std::string line = std::to_string(window.id) + " " + Quote(window.title);
	for (const WindowControl& control : window.controls) {
		if (control.kind == WindowControl::Kind::Text)
			line += " text " + Quote(control.label) + " " + Quote(control.text);
		else
			line += " button " + Quote(control.label);
	}
	return line;
}

TextFrontEnd::TextFrontEnd(HostServices& services, int input) : fServices(services), fInput(input) {}

TextFrontEnd::~TextFrontEnd()
{
	Stop();
}

status_t TextFrontEnd::Start()
{
	// Has to succeed before any event is printed, since Print uses fLog, which is made from the
	// descriptor that the capture saves.
	if (fCapture.Start() != B_OK) {
		SayTrouble(std::string("cannot take over standard output: ") + std::strerror(errno));
		return B_ERROR;
	}
	// The log gets the saved descriptor; on STDOUT_FILENO its lines would go into the pipe and
	// come back as output.
	fLog = std::make_unique<EventLog>(fCapture.EventFd());
	fCapture.Attach(*fLog);
	if (fLoop.Start() != B_OK) {
		SayTrouble("the text front end cannot wait for its input");
		return B_ERROR;
	}
	// Set up on the loop's thread, as fInputWatch belongs to it and ReadCommands may need it at
	// once.
	fLoop.Post([this] {
		fInputWatch = fLoop.Watch(fInput, POLLIN, [this](short) { ReadCommands(); });
		// An empty line list is fine: printing nothing still drains the pipe first.
		fLoop.Watch(fCapture.ReadFd(), POLLIN, [this](short) { fLog->Print({}); });
	});
	return B_OK;
}

void TextFrontEnd::Stop()
{
	// Menus that wait for a command close without a choice from now on.
	fChooser.Shutdown();
	fLoop.Stop();
}

InterfaceHost::MenuChoice TextFrontEnd::AnswerMenu(const InterfaceHost::MenuDescription& menu)
{
	InterfaceHost::MenuChoice choice;
	std::string error;
	// Blocks in Next until a command queues a choice or Shutdown runs.
	if (!ResolveChoice(fChooser.Next(), menu, &choice, &error)) {
		Error(error);
		// Drops whatever path was filled in before the pick failed, so the menu gets no half
		// choice.
		choice.clear();
	}
	return choice;
}

void TextFrontEnd::Ready(const std::string& socketPath)
{
	Print(EventLine("ready").Quoted(socketPath).Text());
}

void TextFrontEnd::Stopped()
{
	// Prints through fLog, so the log must still exist here.
	fCapture.Stop();
	Print("stopped");
}

void TextFrontEnd::ItemAdded(const TrayItem& item)
{
	Print(EventLine("added").Number(item.id).Quoted(item.name).Quoted(item.path).Text());
}

void TextFrontEnd::ItemRemoved(const TrayItem& item)
{
	Print(EventLine("removed").Number(item.id).Quoted(item.name).Text());
}

void TextFrontEnd::ItemRefused(const std::string& path, status_t status, const std::string& reason)
{
	Print(EventLine("refused").Quoted(path).Word(StatusName(status)).Quoted(reason).Text());
}

void TextFrontEnd::IconStateChanged(const TrayItem& item, IconState state)
{
	// Any state other than Normal is printed as inverted.
	const char* word = state == IconState::Normal ? "normal" : "inverted";
	Print(EventLine("icon").Word(word).Number(item.id).Quoted(item.name).Text());
}

void TextFrontEnd::MenuOpened(const InterfaceHost::MenuDescription& menu)
{
	Print("menu " + DescribeMenu(menu));
}

void TextFrontEnd::WindowShown(const WindowReport& window)
{
	Print("window shown " + DescribeWindow(window));
}

void TextFrontEnd::WindowChanged(const WindowReport& window)
{
	Print("window changed " + DescribeWindow(window));
}

void TextFrontEnd::WindowHidden(const WindowReport& window)
{
	Print("window hidden " + std::to_string(window.id) + " " + Quote(window.title));
}

void TextFrontEnd::WindowClosed(const WindowReport& window)
{
	Print("window closed " + std::to_string(window.id) + " " + Quote(window.title));
}

void TextFrontEnd::SoundPlayed(const std::string& event, int32)
{
	Print(EventLine("sound").Quoted(event).Text());
}

void TextFrontEnd::SoundsPreferencesOpened()
{
	EventLine line("sounds");
	for (const std::string& event : SoundHost::Events())
		line.Quoted(event);
	Print(line.Text());
}

void TextFrontEnd::LaunchRecorded(const std::string& signature, const BMessage* message)
{
	std::string line = EventLine("launch").Quoted(signature).Text();
	// Without a message the line ends after the signature.
	if (message != nullptr)
		line += " " + Quote(FourCC(message->what)) + DescribeFields(*message);
	Print(line);
}

void TextFrontEnd::PageNotOpened(const std::optional<std::string>& url, const std::string& reason)
{
	Error("not opened: " + (url ? Quote(*url) : std::string("no URL")) + ": " + reason);
}

void TextFrontEnd::ReadCommands()
{
	// Reads once per wake-up. A command may arrive in pieces: "he" and then "lp\n" are joined in
	// fPending and run as one line.
	char buffer[4096];
	ssize_t got = read(fInput, buffer, sizeof(buffer));
	if (got < 0 && (errno == EINTR || errno == EAGAIN))
		return;
	// The end of the input or a lasting error. The watch has to go, because poll would keep
	// reporting the descriptor and the loop would spin.
	if (got <= 0) {
		// Without commands the tray still serves its items, until a signal ends it.
		fLoop.Cancel(fInputWatch);
		// A last command without a line end still counts.
		if (!fPending.empty())
			ExecuteLine(fPending);
		fPending.clear();
		return;
	}
	fPending.append(buffer, size_t(got));
	size_t end;
	// fQuit is checked before each line: when "quit\nitems\n" comes in one read, the second
	// command does not run.
	while (!fQuit && (end = fPending.find('\n')) != std::string::npos) {
		std::string line = fPending.substr(0, end);
		fPending.erase(0, end + 1);
		ExecuteLine(line);
	}
}

void TextFrontEnd::ExecuteLine(const std::string& line)
{
	// Execute returns true to carry on, after a failed command too.
	if (fQuit || Execute(line))
		return;
	// Together with the check above, this lets requestStop be called once at most.
	fQuit = true;
	fLoop.Cancel(fInputWatch);
	fServices.requestStop();
}

bool TextFrontEnd::Execute(const std::string& line)
{
	std::vector<Word> words;
	std::string error;
	HostCommand command;
	// Either step may fail without an error text; such a line is passed over silently.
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
		// No menu need be open: the choice waits in the queue for the next one.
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
			Print(EventLine("item").Number(item.id).Quoted(item.name).Quoted(item.path).Text());
		break;
	case HostCommand::Kind::Windows:
		for (const WindowReport& window : fServices.windows.Shown())
			Print("window shown " + DescribeWindow(window));
		break;
	case HostCommand::Kind::Quit:
		return false;
	case HostCommand::Kind::Help: {
		std::string help = CommandHelp();
		size_t start = 0;
		while (start < help.size()) {
			// Without a further line end, `end` is npos and the length below becomes huge, which
			// substr cuts to the rest of the text. Help that ends in a line end gives no empty
			// last line.
			size_t end = help.find('\n', start);
			Print(EventLine("help").Quoted(help.substr(start, end - start)).Text());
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
	Print(EventLine("error").Quoted(text).Text());
}

void TextFrontEnd::Click(const HostCommand& command)
{
	TrayItem item;
	if (!fServices.tray.FindItem(command.target, &item)) {
		Error("no item " + Named(command.target));
		return;
	}
	// Queued before the click, so that the choice is already there when the menu opens. It is not
	// queued when the item is unknown, or it would answer some later menu.
	if (command.hasChoice)
		fChooser.Queue(command.choice);
	fServices.views.Click(item.id, command.buttons, kTextOrigin);
}

void TextFrontEnd::Close(const Target& target)
{
	std::vector<InterfaceHost::WindowInfo> windows = InterfaceHost::ShownWindows();
	for (auto window = windows.rbegin(); window != windows.rend(); window++) {
		// The tray's own window cannot be closed by a command, whether by id or by title.
		if (window->id == fServices.tray.WindowId())
			continue;
		// A title must match exactly. The return below stops at the first match, so one command
		// closes one of several windows with the same title.
		if (target.byId ? window->id == target.id : window->title == target.name) {
			InterfaceHost::PostCloseRequest(window->id);
			return;
		}
	}
	Error("no window " + Named(target));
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
	// Aims at the inner field when there is one, because the middle of the whole control could
	// fall on its label.
	InterfaceHost::PostMouseDown(found.window, where, B_PRIMARY_MOUSE_BUTTON, false, kTextOrigin);
	InterfaceHost::PostMouseUp(found.window, where);
	// The click puts the caret where it lands; the erasing starts from the end.
	InterfaceHost::PostKey(found.window, char(B_END));
	// One backspace for each character, not each byte: "né" is three bytes in UTF-8 but takes two.
	// The count comes from the text as FindView read it, before the click.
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
	// The button is given by its place among the window's BButton views, counted from 0, so
	// FindView has to count those with other labels as well.
	InterfaceHost::PostClick(found.window, found.classIndex);
}

} // namespace DeskbarHost
