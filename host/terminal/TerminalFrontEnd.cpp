/*
 * Draws the tray's items, the shown windows, menus, a prompt and a help box as terminal cells, and
 * turns keys and mouse clicks into clicks and keys for those items and windows. The host's
 * callbacks copy what they need and post a task to the loop, whose thread alone changes the items,
 * forms and menu; only the set of changed windows is shared, under fLock. Tasks end in Invalidate,
 * which folds many requests into one Draw. AnswerMenu is different: its caller waits on a promise,
 * so each path that drops a menu has to answer it. Start returns only when Open has run on the
 * loop, and Shutdown gives the terminal back.
 */
#include "TerminalFrontEnd.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <SoundHost.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "HostText.h"
#include "IconCells.h"
#include "SoundChoices.h"
#include "SoundsWindow.h"
#include "TerminalRestore.h"
#include "Tray.h"
#include "Troubles.h"
#include "ViewWatcher.h"
#include "WindowWatcher.h"

namespace DeskbarHost {

using InterfaceHost::MenuChoice;
using InterfaceHost::MenuDescription;
using InterfaceHost::window_id;

namespace {

// An item as people know it: its program's name, not the view's.
std::string ForPeople(const TrayItem& item)
{
	return item.program.empty() ? item.name : item.program;
}

// The strip: each item's picture (16 pixels, two a cell: 8 rows), its name below, the status.
constexpr int kIconRows = 8;
// Pictures take rows 0 to 7, names row 8 and the status row 9; windows and menus start from row
// 10.
constexpr int kNameRow = kIconRows;
constexpr int kStatusRow = kNameRow + 1;
constexpr int kWorkspaceRow = kStatusRow + 1;
// Two columns wider than the picture, which leaves a gap between neighbours.
constexpr int kSlotWidth = 18;
constexpr int kIconColumns = 16;

// How long the keys typed after a click wait for the menu it may open.
constexpr bigtime_t kMenuWait = 1000000;

// Return may come as 13 or 10 and Backspace as 127 or 8, so the tests below accept both of each.
constexpr int kReturn = 13;
constexpr int kNewline = 10;
constexpr int kEscape = 27;
constexpr int kTab = 9;
constexpr int kBackspace = 127;
constexpr int kControlH = 8;
constexpr int kControlO = 15;

// Plain text that nothing ties to the handlers: a key changed in StripKey, WindowKey or MenuKey
// must be changed here by hand.
const char* const kHelp[] = {
        "In the tray",
        "  Left, Right     choose an item",
        "  Return          click it (the left button)",
        "  Space, m        its menu (the right button)",
        "  c               the middle button (Newsperch checks at once)",
        "  mouse           the left, right and middle buttons as on a desktop",
        "In a menu",
        "  Up, Down        move; Right or Return opens a submenu, Left closes it",
        "  Return, click   choose; Escape or a click outside chooses nothing",
        "In a window",
        "  type            into the field that has the focus",
        "  Tab             the next field or button; Return presses a button",
        "  Escape          close the window",
        "Anywhere",
        "  F6, Ctrl-O      between the tray and the windows",
        "  :               a command of the host (:help lists them)",
        "  q, Ctrl-C       quit (q in the tray)",
        "  ?, F1           this help; any key closes it",
};

bool IsReturn(const TerminalInput& input)
{
	return (input.kind == TerminalInput::Kind::Character &&
	        (input.character == kReturn || input.character == kNewline)) ||
	       (input.kind == TerminalInput::Kind::Key && input.key == TerminalInput::Key::Enter);
}

bool IsCharacter(const TerminalInput& input, char32_t character)
{
	return input.kind == TerminalInput::Kind::Character && input.character == character;
}

bool IsKey(const TerminalInput& input, TerminalInput::Key key)
{
	return input.kind == TerminalInput::Kind::Key && input.key == key;
}

bool IsBackspace(const TerminalInput& input)
{
	return IsKey(input, TerminalInput::Key::Backspace) || IsCharacter(input, kBackspace) ||
	       IsCharacter(input, kControlH);
}

bool IsSwitch(const TerminalInput& input)
{
	return IsKey(input, TerminalInput::Key::F6) || IsCharacter(input, kControlO);
}

bool IsHelp(const TerminalInput& input)
{
	return IsKey(input, TerminalInput::Key::F1);
}

// Encodes one code point in one to four bytes. U+00E9 takes the second branch: 0xc0 | 3 gives
// 0xc3, and 0x80 | 0x29 gives 0xa9.
std::string Utf8(char32_t c)
{
	std::string out;
	if (c < 0x80) {
		out += char(c);
	} else if (c < 0x800) {
		out += char(0xc0 | (c >> 6));
		out += char(0x80 | (c & 0x3f));
	} else if (c < 0x10000) {
		out += char(0xe0 | (c >> 12));
		out += char(0x80 | ((c >> 6) & 0x3f));
		out += char(0x80 | (c & 0x3f));
	} else {
		out += char(0xf0 | (c >> 18));
		out += char(0x80 | ((c >> 12) & 0x3f));
		out += char(0x80 | ((c >> 6) & 0x3f));
		out += char(0x80 | (c & 0x3f));
	}
	return out;
}

bool Printable(const TerminalInput& input)
{
	return input.kind == TerminalInput::Kind::Character && input.character >= 0x20 && input.character != 0x7f;
}

// The label of the entry at `choice`, for the status line.
std::string ChosenLabel(const std::vector<InterfaceHost::MenuEntry>& entries, const MenuChoice& choice)
{
	// A choice is a path of indexes, one for each menu level: {2, 0} is the first entry in the
	// submenu of the third. An empty path gives an empty label, and an index out of range ends the
	// walk with the label reached so far.
	const std::vector<InterfaceHost::MenuEntry>* level = &entries;
	std::string label;
	for (int32 index : choice) {
		if (index < 0 || size_t(index) >= level->size())
			return label;
		label = (*level)[size_t(index)].label;
		level = &(*level)[size_t(index)].submenu;
	}
	return label;
}

std::string Named(const Target& target)
{
	return target.byId ? std::to_string(target.id) : Quote(target.name);
}

} // namespace

// The tray's window id is read once here, so that the listener and Open can leave that window out:
// the strip already shows it. The terminal is not touched before Start.
TerminalFrontEnd::TerminalFrontEnd(HostServices& services, int input, int output)
    : fServices(services), fInput(input), fOutput(output), fTrayWindow(services.tray.WindowId())
{
}

// The posted tasks and the listener hold this object, so both must end before its members go.
TerminalFrontEnd::~TerminalFrontEnd()
{
	Stop();
}

// Runs on the caller's thread. Once the loop has started, a failure has to go through Stop, which
// also takes the listener out.
status_t TerminalFrontEnd::Start()
{
	if (isatty(fInput) != 1 || isatty(fOutput) != 1) {
		SayTrouble("the terminal front end needs a terminal on standard input and output");
		return B_ERROR;
	}
	// Read before the screen opens and changes the settings; Open hands them to
	// ArmTerminalRestore.
	tcgetattr(fOutput, &fSettings);
	if (fLoop.Start() != B_OK) {
		SayTrouble("the terminal front end cannot start its thread");
		return B_ERROR;
	}
	// Listening from before the first look at the shown windows, so that none is missed.
	fListener = InterfaceHost::WindowListeners().Install([this](window_id id,
	                                                            InterfaceHost::WindowEvent event) {
		if (id == fTrayWindow || event == InterfaceHost::WindowEvent::MenusChanged)
			return;
		// A window that is gone needs no look at its contents, so its removal is posted directly
		// instead of going through fChanged.
		if (event == InterfaceHost::WindowEvent::Quit || event == InterfaceHost::WindowEvent::Hidden) {
			Post([this, id] { RemoveWindow(id); });
			return;
		}
		// Only the event that finds the set empty posts a task; later ones just add their id. Ten
		// changes to one window before the task runs thus cost one RefreshWindow.
		std::lock_guard<std::mutex> guard(fLock);
		bool first = fChanged.empty();
		fChanged.insert(id);
		if (first) {
			fLoop.Post([this] {
				std::set<window_id> changed;
				{
					std::lock_guard<std::mutex> guard(fLock);
					// Swapped out so that the refreshes run without the lock. An event that comes
					// after the swap finds the set empty again and posts a new task, so it is not
					// lost.
					changed.swap(fChanged);
				}
				for (window_id changedId : changed)
					RefreshWindow(changedId);
			});
		}
	});
	// The task may hold the promise by reference because Start waits for the result below and so
	// outlives it.
	std::promise<std::string> opened;
	std::future<std::string> result = opened.get_future();
	fLoop.Post([this, &opened] { opened.set_value(Open()); });
	std::string error = result.get();
	if (!error.empty()) {
		Stop();
		SayTrouble(error);
		return B_ERROR;
	}
	return B_OK;
}

// The listener is taken out before the loop ends, since it posts to that loop.
void TerminalFrontEnd::Stop()
{
	InterfaceHost::WindowListeners().Remove(std::exchange(fListener, 0));
	fLoop.Stop([this] { Shutdown(); });
}

// False when the loop did not take the task; AnswerMenu relies on this to avoid waiting for an
// answer that cannot come.
bool TerminalFrontEnd::Post(EventLoop::Task task)
{
	return fLoop.Post(std::move(task));
}

// Runs on the loop's thread and returns the reason for a failure, or an empty string when all is
// open.
std::string TerminalFrontEnd::Open()
{
	// Watched before ncurses starts, which then leaves them to us: the resize, the lost
	// connection, the stop (Ctrl-Z) and the going on.
	fLoop.WatchSignal(SIGWINCH, [this] { Resized(); });
	fLoop.WatchSignal(SIGHUP, [this] { fServices.requestStop(); });
	fLoop.WatchSignal(SIGTSTP, [this] { Suspend(); });
	fLoop.WatchSignal(SIGCONT, [this] {
		fScreen.Resume();
		Invalidate();
	});
	std::string error;
	if (!fRedirect.Start(&error))
		return error;
	// Once standard output is captured, fOutput leads into our own pipe; the picture has to go to
	// the saved descriptor, which is still the terminal.
	int terminal = fRedirect.SavedOutput() >= 0 ? fRedirect.SavedOutput() : fOutput;
	if (!fScreen.Open(fInput, terminal, &error)) {
		// Given back here because fOpen is still false, and Shutdown returns early in that case.
		fRedirect.Stop();
		return error;
	}
	// From here on Draw does its work and Shutdown has a terminal to give back.
	fOpen = true;
	ArmTerminalRestore(terminal, &fSettings, sizeof(fSettings), fRedirect.SavedOutput(),
	                   fRedirect.SavedError());
	fLoop.Watch(fInput, POLLIN, [this](short) { ReadInput(); });
	if (fRedirect.OutputPipe() >= 0)
		fLoop.Watch(fRedirect.OutputPipe(), POLLIN, [this](short) { ReadOutput(false); });
	if (fRedirect.ErrorPipe() >= 0)
		fLoop.Watch(fRedirect.ErrorPipe(), POLLIN, [this](short) { ReadOutput(true); });

	// Items that the watcher already knows are taken over here; later ones come through ItemAdded.
	for (const ViewWatcher::View& view : fServices.views.Views()) {
		Item& item = fItems[view.item.id];
		item.item = view.item;
		item.picture = view.picture;
		item.attention = view.attention;
	}
	if (!fItems.empty())
		fSelected = fItems.begin()->first;
	// The listener has been at work since before this look, so a window may be seen twice. That
	// does no harm: RefreshWindow replaces a form with the same id.
	for (const InterfaceHost::WindowInfo& info : InterfaceHost::ShownWindows()) {
		if (info.id != fTrayWindow)
			RefreshWindow(info.id);
	}
	fStatus = "? shows the keys";
	Draw();
	return "";
}

void TerminalFrontEnd::Shutdown()
{
	// A caller blocked in AnswerMenu is released with an empty choice before anything else, even
	// when the screen never opened.
	if (fMenuAnswer != nullptr)
		fMenuAnswer->set_value({});
	fMenuAnswer.reset();
	fMenu.reset();
	if (!fOpen)
		return;
	fOpen = false;
	DisarmTerminalRestore();
	// The screen closes before the redirect stops: Stop writes the kept standard error to the
	// terminal, and that text would otherwise land in the picture.
	fScreen.Close();
	fRedirect.Stop();
}

void TerminalFrontEnd::Suspend()
{
	// Has to come before the signal: SIGSTOP cannot be caught, and nothing more of the process
	// runs until it is continued.
	fScreen.Suspend();
	// Stopped as the default of SIGTSTP would have; SIGCONT takes the terminal again.
	kill(getpid(), SIGSTOP);
}

// Only an open menu keeps a place of its own and must be fitted again; windows are placed afresh
// by each Draw.
void TerminalFrontEnd::Resized()
{
	fScreen.Resize();
	if (fMenu != nullptr)
		fMenu->Fit(fScreen.Rows(), fScreen.Columns());
	Draw();
}

// Blocks the calling thread until the menu is answered. It must not be called on the loop's
// thread, which would then wait for a task that only it can run.
MenuChoice TerminalFrontEnd::AnswerMenu(const MenuDescription& menu)
{
	auto answer = std::make_shared<std::promise<MenuChoice>>();
	std::future<MenuChoice> choice = answer->get_future();
	if (!Post([this, menu, answer] { OpenMenu(menu, answer); }))
		return {};
	try {
		return choice.get();
	} catch (const std::future_error&) {
		// The loop ended with the menu still queued: nobody chose.
		return {};
	}
}

void TerminalFrontEnd::Ready(const std::string&)
{
	Post([this] { Say("the Deskbar serves; ? shows the keys"); });
}

void TerminalFrontEnd::ItemAdded(const TrayItem& item)
{
	ViewWatcher::View view;
	// Looked up on the calling thread, and the copy travels with the task.
	bool found = fServices.views.Find(item.id, &view);
	Post([this, item, view, found] {
		// The entry may exist already, from Open or from a PictureChanged that ran first. Its
		// picture is then kept, and the one looked up only fills an empty place.
		Item& entry = fItems[item.id];
		entry.item = item;
		if (found && entry.picture.bits.empty())
			entry.picture = view.picture;
		// A selection of -1 means none, so the first item to come takes it.
		if (fSelected < 0)
			fSelected = item.id;
		Say("added " + ForPeople(item));
	});
}

void TerminalFrontEnd::ItemRemoved(const TrayItem& item)
{
	Post([this, item] {
		auto found = fItems.find(item.id);
		// The name is read before the entry is erased; an item unknown here is announced by the
		// name it came with.
		std::string name = found != fItems.end() ? ForPeople(found->second.item) : item.name;
		fItems.erase(item.id);
		fNews.Seen(item.id);
		// The selection falls to the item with the lowest id, as the map is ordered by id, or to
		// -1 when the tray is empty.
		if (fSelected == item.id)
			fSelected = fItems.empty() ? -1 : fItems.begin()->first;
		Say("removed " + name);
	});
}

void TerminalFrontEnd::ItemRefused(const std::string& path, status_t status, const std::string& reason)
{
	Post([this, path, status, reason] {
		Say("refused " + path + ": " + StatusName(status) + ", " + reason);
	});
}

void TerminalFrontEnd::PictureChanged(const TrayItem& item, const InterfaceHost::Pixels& picture)
{
	Post([this, item, picture] {
		// Creates the entry when the picture comes ahead of ItemAdded.
		Item& entry = fItems[item.id];
		entry.item = item;
		entry.picture = picture;
		if (fSelected < 0)
			fSelected = item.id;
		Invalidate();
	});
}

void TerminalFrontEnd::AttentionChanged(const TrayItem& item, bool attention)
{
	Post([this, id = item.id, attention] {
		// Looked up with find, unlike in PictureChanged: a change of attention does not create an
		// item.
		auto found = fItems.find(id);
		if (found != fItems.end())
			found->second.attention = attention;
		if (!attention)
			fNews.Seen(id);
		Invalidate();
	});
}

void TerminalFrontEnd::WindowShown(const WindowReport& window)
{
	Post([this, title = window.title] { Say("opened " + title); });
}

void TerminalFrontEnd::WindowClosed(const WindowReport& window)
{
	Post([this, title = window.title] { Say("closed " + title); });
}

void TerminalFrontEnd::SoundPlayed(const std::string& event, int32 item)
{
	Post([this, event, item] {
		// The time is taken when the task runs. The preferences are loaded only for a sound that
		// starts a burst, because burst is tested first below.
		bool burst = fNews.Sound(item, NewsTally::Clock::now());
		std::string name;
		// The item may have gone since it played; the status then gives the count without a name.
		auto found = fItems.find(item);
		if (found != fItems.end())
			name = ForPeople(found->second.item);
		int32 news = fNews.News(item);
		Say(std::to_string(news) + " new" + (name.empty() ? "" : " from " + name));
		// The person's Sounds preferences may have made the event silent.
		if (burst && !SoundChoices::Load().SoundFor(event).empty())
			fScreen.Bell();
	});
}

void TerminalFrontEnd::SoundsPreferencesOpened()
{
	Post([this] {
		// One Sounds window at a time: asking again leaves the open one as it is.
		if (fSoundsWindow.IsValid())
			return;
		// A messenger is kept rather than the pointer: it turns invalid when the window's looper
		// is gone, where a pointer would dangle.
		SoundsWindow* window = new SoundsWindow(SoundHost::Events());
		fSoundsWindow = BMessenger(nullptr, window);
		window->Show();
	});
}

void TerminalFrontEnd::LaunchRecorded(const std::string& signature, const BMessage* message)
{
	// Copied into a string of our own, because value points into the caller's message and the task
	// runs later.
	std::string url;
	const char* value = nullptr;
	if (message != nullptr && message->FindString("be:url", &value) == B_OK && value != nullptr)
		url = value;
	Post([this, signature, url] {
		Say("launch " + (url.empty() ? signature : url) + " (recorded, no browser started)");
	});
}

void TerminalFrontEnd::PageNotOpened(const std::optional<std::string>& url, const std::string& reason)
{
	Post([this, url, reason] { Say("not opened: " + (url ? *url : std::string("no URL")) + ": " + reason); });
}

void TerminalFrontEnd::Trouble(const std::string& text)
{
	Post([this, text] { Say("trouble: " + text); });
}

// For the loop's thread only, as fStatus has no lock. Each text replaces the one before, so of
// several set before a Draw only the last is seen.
void TerminalFrontEnd::Say(const std::string& text)
{
	fStatus = text;
	Invalidate();
}

void TerminalFrontEnd::Invalidate()
{
	if (fDrawPosted)
		return;
	fDrawPosted = true;
	// Drawn once after every change that came together.
	fLoop.Post([this] {
		// Cleared before drawing, so that a later change can post the next Draw.
		fDrawPosted = false;
		Draw();
	});
}

void TerminalFrontEnd::ReadOutput(bool error)
{
	// Take has already kept the lines of standard error for the end, so a line skipped below is
	// still written out then.
	std::vector<std::string> lines = error ? fRedirect.TakeError() : fRedirect.TakeOutput();
	for (const std::string& line : lines) {
		// The host's own troubles come as Trouble too.
		if (error && line.rfind("deskbar: ", 0) == 0)
			continue;
		Say((error ? "said: " : "output: ") + line);
	}
}

void TerminalFrontEnd::ReadInput()
{
	// One wake-up may stand for several keys, so the loop reads until the screen has no more.
	for (;;) {
		TerminalInput input = fScreen.Read();
		if (input.kind == TerminalInput::Kind::None)
			break;
		if (input.kind == TerminalInput::Kind::Mouse)
			Mouse(input);
		else
			Key(input);
	}
	// The handlers for keys and clicks mostly change state without asking for a redraw; this one
	// call covers them.
	Invalidate();
}

// The order of the tests decides who gets a key: the wait after a menu click, the help, the
// prompt, the menu, then the keys that work anywhere, and last the front window or the strip.
void TerminalFrontEnd::Key(const TerminalInput& input)
{
	// Keys are held back in their order while the wait lasts; EndMenuWait sends them through here
	// again.
	if (fMenuWait) {
		fTypedAhead.push_back(input);
		return;
	}
	if (fHelp) {
		fHelp = false;
		return;
	}
	if (fPrompt) {
		PromptKey(input);
		return;
	}
	if (fMenu != nullptr) {
		MenuKey(input);
		return;
	}
	if (IsHelp(input)) {
		fHelp = true;
		return;
	}
	if (IsSwitch(input)) {
		// A front window of -1 means that the strip has the keys. Switching back picks the newest
		// window, which need not be the one that was left.
		if (fFront >= 0)
			fFront = -1;
		else if (!fWindows.empty())
			fFront = fWindows.back().id;
		return;
	}
	if (FrontForm() != nullptr)
		WindowKey(input);
	else
		StripKey(input);
}

void TerminalFrontEnd::StripKey(const TerminalInput& input)
{
	if (IsKey(input, TerminalInput::Key::Left) || IsKey(input, TerminalInput::Key::Right) ||
	    IsCharacter(input, 'h') || IsCharacter(input, 'l')) {
		bool next = IsKey(input, TerminalInput::Key::Right) || IsCharacter(input, 'l');
		auto at = fItems.find(fSelected);
		// Without a valid selection an arrow selects the first item. At either end of the strip
		// the selection stays where it is and does not wrap round.
		if (at == fItems.end()) {
			fSelected = fItems.empty() ? -1 : fItems.begin()->first;
		} else if (next && std::next(at) != fItems.end()) {
			fSelected = std::next(at)->first;
		} else if (!next && at != fItems.begin()) {
			fSelected = std::prev(at)->first;
		}
	} else if (IsReturn(input)) {
		// A key has no place on the screen; -1 makes OpenMenu put a menu under the selected item
		// instead of at an earlier click.
		fMenuRow = -1;
		ClickItem(fSelected, B_PRIMARY_MOUSE_BUTTON);
	} else if (IsCharacter(input, ' ') || IsCharacter(input, 'm')) {
		fMenuRow = -1;
		ClickItem(fSelected, B_SECONDARY_MOUSE_BUTTON);
	} else if (IsCharacter(input, 'c')) {
		fMenuRow = -1;
		ClickItem(fSelected, B_TERTIARY_MOUSE_BUTTON);
	} else if (IsCharacter(input, '?')) {
		fHelp = true;
	} else if (IsCharacter(input, ':')) {
		// An empty string opens the prompt; only a reset of the optional closes it.
		fPrompt = "";
	} else if (IsCharacter(input, 'q')) {
		fServices.requestStop();
	} else if (IsCharacter(input, kTab) && !fWindows.empty()) {
		fFront = fWindows.back().id;
	}
}

void TerminalFrontEnd::WindowKey(const TerminalInput& input)
{
	// No form is changed here: what a key does to the window shows once a window event leads to
	// RefreshWindow.
	window_id id = fFront;
	if (IsCharacter(input, kEscape)) {
		// Only a request: the form stays until the window reports that it has quit or been hidden.
		InterfaceHost::PostCloseRequest(id);
	} else if (IsCharacter(input, kTab)) {
		InterfaceHost::PostKey(id, char(B_TAB));
	} else if (IsReturn(input)) {
		InterfaceHost::PostKey(id, char(B_ENTER));
	} else if (IsBackspace(input)) {
		InterfaceHost::PostKey(id, char(B_BACKSPACE));
	} else if (Printable(input)) {
		// A character is one key, never its bytes one by one.
		InterfaceHost::PostKey(id, Utf8(input.character).c_str());
	}
}

// Space chooses as Return does. A key with no meaning in a menu is dropped, and the menu stays
// open.
void TerminalFrontEnd::MenuKey(const TerminalInput& input)
{
	MenuBox::Key key;
	if (IsKey(input, TerminalInput::Key::Up))
		key = MenuBox::Key::Up;
	else if (IsKey(input, TerminalInput::Key::Down))
		key = MenuBox::Key::Down;
	else if (IsKey(input, TerminalInput::Key::Left))
		key = MenuBox::Key::Left;
	else if (IsKey(input, TerminalInput::Key::Right))
		key = MenuBox::Key::Right;
	else if (IsReturn(input) || IsCharacter(input, ' '))
		key = MenuBox::Key::Return;
	else if (IsCharacter(input, kEscape))
		key = MenuBox::Key::Escape;
	else
		return;
	FinishMenu(fMenu->Press(key));
}

void TerminalFrontEnd::PromptKey(const TerminalInput& input)
{
	if (IsCharacter(input, kEscape)) {
		fPrompt.reset();
	} else if (IsReturn(input)) {
		// Copied first, since the reset destroys the text.
		std::string line = *fPrompt;
		fPrompt.reset();
		Execute(line);
	} else if (IsBackspace(input)) {
		// Backspace in an empty prompt closes it.
		if (fPrompt->empty()) {
			fPrompt.reset();
			return;
		}
		// Steps back over UTF-8 continuation bytes to remove a whole character. In "aé" (61 c3 a9)
		// last starts at 2, moves to 1, and the erase leaves "a".
		size_t last = fPrompt->size() - 1;
		while (last > 0 && (static_cast<unsigned char>((*fPrompt)[last]) & 0xc0) == 0x80)
			last--;
		fPrompt->erase(last);
	} else if (Printable(input)) {
		*fPrompt += Utf8(input.character);
	}
}

void TerminalFrontEnd::Mouse(const TerminalInput& input)
{
	// A click acts when the button goes down, as the kit's views do.
	if (!input.pressed || input.button == 0)
		return;
	if (fHelp) {
		fHelp = false;
		return;
	}
	if (fMenu != nullptr) {
		FinishMenu(fMenu->Click(input.row, input.column));
		return;
	}
	if (input.row <= kNameRow) {
		size_t index = 0;
		for (const auto& [id, item] : fItems) {
			int left = ItemColumn(index++);
			// The two columns between slots belong to no item. The second item starts at column 19
			// and takes clicks up to column 34; 35 and 36 do nothing.
			if (input.column >= left && input.column < left + kIconColumns) {
				fSelected = id;
				fFront = -1;
				// A menu that the click opens opens where it was.
				fMenuRow = input.row;
				fMenuColumn = input.column;
				ClickItem(id, input.button);
				return;
			}
		}
		return;
	}
	// The front window lies on top, then the others, newest first.
	std::vector<const WindowForm*> order;
	// This is the reverse of the order in Draw. The two must agree, or a click would reach a
	// window that lies covered.
	if (const WindowForm* front = FrontForm())
		order.push_back(front);
	for (auto form = fWindows.rbegin(); form != fWindows.rend(); form++) {
		if (form->id != fFront)
			order.push_back(&*form);
	}
	for (const WindowForm* form : order) {
		// Places are set by Draw, so a window that came after the last one cannot be hit yet.
		auto placed = fPlaced.find(form->id);
		if (placed == fPlaced.end())
			continue;
		const Placed& at = placed->second;
		// A form that does not fit is drawn in short form across the whole width, and its area for
		// clicks follows.
		int width = at.fits ? form->Width() : fScreen.Columns();
		int height = at.fits ? form->Height() : kShortFormHeight;
		if (input.row < at.row || input.row >= at.row + height || input.column < at.column ||
		    input.column >= at.column + width)
			continue;
		window_id id = form->id;
		fFront = id;
		// The close box is three cells in the top row, just inside the right corner: for a window
		// at column 10 with a width of 30, columns 36 to 38.
		if (input.row == at.row && input.column >= at.column + width - 4 &&
		    input.column < at.column + width - 1) {
			InterfaceHost::PostCloseRequest(id);
			return;
		}
		if (!at.fits)
			return;
		// The frame takes one row and one column, which the form's own coordinates leave out.
		int control = form->ControlAt(input.row - at.row - 1, input.column - at.column - 1);
		if (control >= 0)
			ClickControl(*form, form->controls[size_t(control)]);
		return;
	}
	// Nothing there: the keys go back to the strip.
	fFront = -1;
}

void TerminalFrontEnd::ClickItem(int32 id, uint32 buttons)
{
	// Covers a selection of -1 as well as an item that has gone.
	if (fItems.count(id) == 0)
		return;
	// Only the secondary button starts the wait, and a click during a wait does not lengthen it.
	// The flag is set before the click is sent, so the keys that follow are already held.
	if (buttons == B_SECONDARY_MOUSE_BUTTON && !fMenuWait) {
		fMenuWait = true;
		fMenuWaitTimer = fLoop.After(kMenuWait, [this] {
			// The timer has fired, so its id is cleared first and EndMenuWait does not cancel it.
			fMenuWaitTimer = 0;
			EndMenuWait();
		});
	}
	fServices.views.Click(id, buttons, kTerminalOrigin);
}

void TerminalFrontEnd::EndMenuWait()
{
	if (!fMenuWait)
		return;
	// Must be cleared before the keys are replayed, or Key would only queue them again.
	fMenuWait = false;
	if (fMenuWaitTimer != 0)
		fLoop.Cancel(std::exchange(fMenuWaitTimer, 0));
	std::deque<TerminalInput> typed;
	// Replayed from a local queue, because a replayed key may itself start a new wait. The keys
	// after it then go back into fTypedAhead in their order.
	typed.swap(fTypedAhead);
	for (const TerminalInput& input : typed)
		Key(input);
	Invalidate();
}

// Sends a press and a release to the control's target point, and leaves it to the window what they
// do.
void TerminalFrontEnd::ClickControl(const WindowForm& form, const FormControl& control)
{
	InterfaceHost::PostMouseDown(form.id, control.target, B_PRIMARY_MOUSE_BUTTON, false, kTerminalOrigin);
	InterfaceHost::PostMouseUp(form.id, control.target);
}

void TerminalFrontEnd::OpenMenu(const MenuDescription& menu, Answer answer)
{
	int row = fMenuRow, column = fMenuColumn;
	// The next menu opens below the selected item unless a click says otherwise.
	fMenuRow = -1;
	if (fMenu != nullptr || menu.items.empty()) {
		// One menu at a time, as a person holds one pointer.
		answer->set_value({});
		return;
	}
	// A pick queued by a command answers the menu without showing it, the oldest pick first.
	if (!fPicks.empty()) {
		MenuPick pick = fPicks.front();
		fPicks.pop_front();
		MenuChoice choice;
		PickResult result = ResolvePick(pick, menu, &choice);
		if (result != PickResult::Chosen)
			Say(result == PickResult::NoSuchIndex
			            ? "error: no menu entry at index " + std::to_string(pick.index)
			            : "error: no menu entry " + Quote(pick.label));
		else if (!choice.empty())
			Say("chose " + ChosenLabel(menu.items, choice));
		// Answered whether or not the pick matched, because the caller of AnswerMenu is blocked
		// until then.
		answer->set_value(choice);
		EndMenuWait();
		return;
	}
	if (row < 0) {
		// With no click to go by, the menu opens below the status line in the column of the
		// selected item, or in column 1 when nothing is selected.
		row = kWorkspaceRow;
		auto at = fItems.find(fSelected);
		column = at == fItems.end() ? 1 : ItemColumn(size_t(std::distance(fItems.begin(), at)));
	}
	fMenu = std::make_unique<MenuBox>(menu, row, column, fScreen.Rows(), fScreen.Columns(),
	                                  fScreen.Unicode());
	// Set together with fMenu and dropped together with it: whatever closes the menu has to set
	// this answer.
	fMenuAnswer = std::move(answer);
	Invalidate();
}

void TerminalFrontEnd::FinishMenu(MenuBox::Outcome outcome)
{
	if (outcome == MenuBox::Outcome::Open || fMenu == nullptr)
		return;
	// The choice and its label are read while the menu still exists; the reset below destroys both
	// sources.
	MenuChoice choice = fMenu->Choice();
	if (outcome == MenuBox::Outcome::Chosen)
		Say("chose " + ChosenLabel(fMenu->Menu().items, choice));
	fMenu.reset();
	if (fMenuAnswer != nullptr)
		fMenuAnswer->set_value(choice);
	fMenuAnswer.reset();
}

void TerminalFrontEnd::Execute(const std::string& line)
{
	std::vector<Word> words;
	std::string error;
	HostCommand command;
	if (!SplitWords(line, &words, &error) || !ParseCommand(words, &command, &error)) {
		if (!error.empty())
			Say("error: " + error);
		return;
	}
	// A control of the shown windows by its label (or its view's name): the front one first.
	auto findControl = [this](const std::string& label, FormControl::Kind kind, const WindowForm** form) {
		// The pointers found lead into fWindows. They stay good for the rest of the command, since
		// refreshes run on this same thread.
		for (auto it = fWindows.rbegin(); it != fWindows.rend(); it++) {
			for (const FormControl& control : it->controls) {
				if (control.kind == kind && control.label == label) {
					*form = &*it;
					return &control;
				}
			}
		}
		return static_cast<const FormControl*>(nullptr);
	};
	switch (command.kind) {
	case HostCommand::Kind::Click: {
		TrayItem item;
		if (!fServices.tray.FindItem(command.target, &item)) {
			Say("error: no item " + Named(command.target));
			return;
		}
		// Queued before the click, so that it is there when the menu the click opens asks for an
		// answer.
		if (command.hasChoice)
			fPicks.push_back(command.choice);
		fMenuRow = -1;
		ClickItem(item.id, command.buttons);
		break;
	}
	case HostCommand::Kind::Menu:
		// An open menu is answered at once; otherwise the pick waits for the next one. A pick that
		// does not match leaves the open menu as it is.
		if (fMenu != nullptr) {
			MenuChoice choice;
			PickResult result = ResolvePick(command.choice, fMenu->Menu(), &choice);
			if (result != PickResult::Chosen) {
				Say("error: no such menu entry");
				return;
			}
			if (!choice.empty())
				Say("chose " + ChosenLabel(fMenu->Menu().items, choice));
			fMenu.reset();
			fMenuAnswer->set_value(choice);
			fMenuAnswer.reset();
		} else {
			fPicks.push_back(command.choice);
		}
		break;
	case HostCommand::Kind::Close:
		// Goes through the windows from the oldest, so of several with the same title the oldest
		// is closed.
		for (const WindowForm& form : fWindows) {
			if (command.target.byId ? form.id == command.target.id : form.title == command.target.name) {
				InterfaceHost::PostCloseRequest(form.id);
				return;
			}
		}
		Say("error: no window " + Named(command.target));
		break;
	case HostCommand::Kind::Type: {
		const WindowForm* form = nullptr;
		const FormControl* control = findControl(command.control, FormControl::Kind::Text, &form);
		if (control == nullptr) {
			Say("error: no text control " + Quote(command.control));
			return;
		}
		// Clicking gives the field the focus; what it holds then goes, one character a key.
		ClickControl(*form, *control);
		for (size_t i = CountCharacters(control->text); i > 0; i--)
			InterfaceHost::PostKey(form->id, char(B_BACKSPACE));
		InterfaceHost::PostText(form->id, command.text.c_str());
		break;
	}
	case HostCommand::Kind::Press: {
		const WindowForm* form = nullptr;
		const FormControl* control = findControl(command.control, FormControl::Kind::Button, &form);
		if (control == nullptr) {
			Say("error: no button " + Quote(command.control));
			return;
		}
		ClickControl(*form, *control);
		break;
	}
	case HostCommand::Kind::Items: {
		std::string text = "items:";
		for (const TrayItem& item : fServices.tray.Items())
			text += " " + std::to_string(item.id) + " " + Quote(item.name);
		Say(text);
		break;
	}
	case HostCommand::Kind::Windows: {
		std::string text = "windows:";
		for (const WindowForm& form : fWindows)
			text += " " + std::to_string(form.id) + " " + Quote(form.title);
		Say(text);
		break;
	}
	case HostCommand::Kind::Quit:
		fServices.requestStop();
		break;
	case HostCommand::Kind::Help:
		fHelp = true;
		break;
	}
}

void TerminalFrontEnd::RefreshWindow(window_id id)
{
	InterfaceHost::WindowInfo info;
	std::vector<InterfaceHost::ViewInfo> views;
	// The window may have gone or been hidden between the event and this task; either way its form
	// is taken out.
	if (InterfaceHost::GetWindow(id, &info) != B_OK || info.hidden ||
	    InterfaceHost::GetViews(id, &views) != B_OK) {
		RemoveWindow(id);
		return;
	}
	WindowForm form = LayOutForm(id, info.title, views, fScreen.Unicode());
	// A known window is replaced in its place, which keeps the stacking order and leaves the focus
	// alone.
	auto found =
	        std::find_if(fWindows.begin(), fWindows.end(), [id](const WindowForm& f) { return f.id == id; });
	if (found != fWindows.end()) {
		*found = std::move(form);
	} else {
		fWindows.push_back(std::move(form));
		// A window that comes takes the keys, as a new window takes the focus on a desktop.
		fFront = id;
	}
	Invalidate();
}

void TerminalFrontEnd::RemoveWindow(window_id id)
{
	fWindows.erase(std::remove_if(fWindows.begin(), fWindows.end(),
	                              [id](const WindowForm& f) { return f.id == id; }),
	               fWindows.end());
	fPlaced.erase(id);
	// The keys pass to the newest window left, or to the strip when there is none.
	if (fFront == id)
		fFront = fWindows.empty() ? -1 : fWindows.back().id;
	Invalidate();
}

// Null while the strip has the keys. The pointer is good only until fWindows next changes.
WindowForm* TerminalFrontEnd::FrontForm()
{
	for (WindowForm& form : fWindows) {
		if (form.id == fFront)
			return &form;
	}
	return nullptr;
}

// Items 0, 1 and 2 start at columns 1, 19 and 37. DrawStrip, Mouse and OpenMenu all rely on this
// one rule.
int TerminalFrontEnd::ItemColumn(size_t index) const
{
	return 1 + int(index) * kSlotWidth;
}

void TerminalFrontEnd::Draw()
{
	// A posted Draw may still run after Shutdown has closed the screen.
	if (!fOpen)
		return;
	fScreen.Clear();
	DrawStrip();
	DrawStatus();
	std::pair<int, int> cursor(-1, -1);
	int rows = fScreen.Rows(), columns = fScreen.Columns();
	// The front window last, on top of the others.
	std::vector<const WindowForm*> order;
	for (const WindowForm& form : fWindows) {
		if (form.id != fFront)
			order.push_back(&form);
	}
	if (const WindowForm* front = FrontForm())
		order.push_back(front);
	// Places follow the order of fWindows and not the drawing order, so a window does not move
	// when it comes to the front.
	size_t index = 0;
	for (const WindowForm& form : fWindows) {
		Placed at;
		at.row = kWorkspaceRow + int(index);
		at.fits = FormFits(fScreen, form, at.row);
		// Centred, then moved two columns right for each window before it: with 80 columns and a
		// width of 40, the second window starts at column 22.
		at.column = at.fits ? std::max(0, std::min((columns - form.Width()) / 2 + 2 * int(index),
		                                           columns - form.Width()))
		                    : 0;
		if (!at.fits)
			at.row = std::max(0, std::min(at.row, rows - kShortFormHeight));
		fPlaced[form.id] = at;
		index++;
	}
	for (const WindowForm* form : order) {
		const Placed& at = fPlaced[form->id];
		bool front = form->id == fFront;
		std::pair<int, int> here =
		        DrawForm(fScreen, *form, at.row, at.column, front,
		                 front ? "Tab next, Return press, Esc close, F6 tray" : "F6: here");
		if (front)
			cursor = here;
	}
	// The menu and the help lie above the windows and take the keys, so the cursor of the window's
	// field is hidden.
	if (fMenu != nullptr) {
		fMenu->Draw(fScreen);
		cursor = {-1, -1};
	}
	if (fHelp) {
		DrawHelp();
		cursor = {-1, -1};
	}
	// Drawn last over the bottom row, with spaces to the right edge to cover what was there. The
	// cursor stands after the text, held to the last column when the text is too long.
	if (fPrompt) {
		CellStyle plain;
		std::string text = ":" + *fPrompt;
		fScreen.Text(
		        rows - 1, 0,
		        text + std::string(size_t(std::max(0, columns - CellWidth(text, fScreen.Unicode()))), ' '),
		        plain);
		cursor = {rows - 1, std::min(columns - 1, CellWidth(text, fScreen.Unicode()))};
	}
	fScreen.Show(cursor.first, cursor.second);
}

void TerminalFrontEnd::DrawStrip()
{
	bool unicode = fScreen.Unicode();
	ColourDepth depth = fScreen.Depth();
	// Half blocks need both Unicode and colour; lacking either, the picture is drawn in ASCII.
	IconGlyphs glyphs = unicode && depth != ColourDepth::None ? IconGlyphs::HalfBlocks : IconGlyphs::Ascii;
	size_t index = 0;
	for (const auto& [id, item] : fItems) {
		int left = ItemColumn(index++);
		std::vector<std::vector<IconCell>> cells =
		        IconCells(item.picture, glyphs, depth != ColourDepth::None);
		// Cut to 8 rows by 16 columns, so that a larger picture does not run into the name or the
		// next slot.
		for (size_t row = 0; row < cells.size() && int(row) < kIconRows; row++) {
			for (size_t column = 0; column < cells[row].size() && int(column) < kIconColumns; column++)
				fScreen.Text(int(row), left + int(column), cells[row][column].glyph,
				             cells[row][column].style);
		}
		CellStyle name;
		// Bold marks the selected item even while a window has the keys; reverse shows that the
		// strip itself has them.
		name.bold = id == fSelected;
		name.reverse = id == fSelected && fFront < 0 && fMenu == nullptr;
		name.underline = item.attention;
		fScreen.Text(kNameRow, left, FitText(ForPeople(item.item), kIconColumns, unicode), name);
	}
	if (fItems.empty()) {
		CellStyle plain;
		fScreen.Text(kIconRows / 2, 1, "(the tray is empty)", plain);
	}
}

void TerminalFrontEnd::DrawStatus()
{
	bool unicode = fScreen.Unicode();
	int columns = fScreen.Columns();
	CellStyle bar;
	bar.reverse = true;
	std::string keys = fFront >= 0 ? " F6 tray  F1 keys " : " ? keys  q quit ";
	// With 80 columns and the 16 cells of the strip's hint, room is 63: the padded text, one space
	// and the hint fill the row exactly.
	int room = std::max(0, columns - CellWidth(keys, unicode) - 1);
	std::string text = " " + FitText(fStatus, room - 1, unicode);
	text += std::string(size_t(std::max(0, room - CellWidth(text, unicode))), ' ');
	fScreen.Text(kStatusRow, 0, text + " " + keys, bar);
}

void TerminalFrontEnd::DrawHelp()
{
	bool unicode = fScreen.Unicode();
	std::vector<std::string> lines(std::begin(kHelp), std::end(kHelp));
	lines.push_back("Commands at the : prompt");
	std::string help = CommandHelp();
	size_t start = 0;
	// Splits the help at its line ends; a last line without one is taken too, and a newline at the
	// very end adds no empty line.
	while (start < help.size()) {
		size_t end = help.find('\n', start);
		lines.push_back("  " +
		                help.substr(start, end == std::string::npos ? std::string::npos : end - start));
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	int width = 0;
	for (const std::string& line : lines)
		width = std::max(width, CellWidth(line, unicode));
	// Four more columns hold the frame and a blank on each side, and two more rows the frame above
	// and below. Both sizes are held to the screen.
	width = std::min(width + 4, fScreen.Columns());
	int height = std::min(int(lines.size()) + 2, fScreen.Rows());
	int row = std::max(0, (fScreen.Rows() - height) / 2);
	int column = std::max(0, (fScreen.Columns() - width) / 2);
	CellStyle plain;
	// Blanks the area first, because the windows and the strip are already drawn beneath it.
	for (int i = 0; i < height; i++)
		fScreen.Text(row + i, column, std::string(size_t(width), ' '), plain);
	fScreen.Frame(row, column, height, width, plain);
	CellStyle title;
	title.bold = true;
	fScreen.Text(row, column + 2, " Keys ", title);
	// Stops above the lower frame: a box 10 rows high shows 8 lines, and the rest are left out.
	for (size_t i = 0; i < lines.size() && int(i) + 2 < height; i++)
		fScreen.Text(row + 1 + int(i), column + 2, FitText(lines[i], width - 4, unicode), plain);
}

} // namespace DeskbarHost
