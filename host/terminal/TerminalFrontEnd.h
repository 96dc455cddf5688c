// The terminal front end: the tray drawn in the terminal of standard input and output, for a
// person at a terminal without a desktop (over SSH, in tmux). At the top the Deskbar strip, each
// item's view drawn from its own pixels (IconCells.h) with its name below, then a status line
// with what happened last; pop-up menus as boxes at the click (MenuBox.h); the other windows as
// boxes drawn from their views (WindowForm.h), typed into and pressed as a person would; the
// bell for a burst of sounds; the keys and the mouse of the terminal as a person's hands, `?`
// for the keys and `:` for the host's commands (HostCommand.h).
//
// One thread of its own runs an event loop (EventLoop.h) that owns the screen (TerminalScreen.h):
// the keys, the mouse, SIGWINCH, SIGHUP, SIGTSTP, SIGCONT, what the items print, and every
// change the events bring, which the other threads only post to it. A menu's opener waits for
// the answer, which comes once the person chooses, when the front end stops, or at once when the
// menu cannot be shown.
#pragma once

#include <Messenger.h>

#include <termios.h>

#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "FrontEnd.h"
#include "HostCommand.h"
#include "MenuBox.h"
#include "NewsTally.h"
#include "OutputRedirect.h"
#include "TerminalScreen.h"
#include "WindowForm.h"

namespace DeskbarHost {

class TerminalFrontEnd : public FrontEnd {
public:
	// The terminal is `input` and `output`, which stay open while the front end runs.
	TerminalFrontEnd(HostServices& services, int input, int output);
	~TerminalFrontEnd() override;
	TerminalFrontEnd(const TerminalFrontEnd&) = delete;
	TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

	const char* Name() const override { return "terminal"; }
	MenuOrigin Origin() const override { return kTerminalOrigin; }
	// A person sits here: the menus nobody's click opened open here too.
	bool AnswersUnclaimedMenus() const override { return true; }
	// Takes the terminal over (B_ERROR, said, when it is none or ncurses cannot drive it).
	status_t Start() override;
	// Gives the terminal back as it was, answering the open menu with no choice.
	void Stop() override;
	InterfaceHost::MenuChoice AnswerMenu(const InterfaceHost::MenuDescription& menu) override;

	void Ready(const std::string& socketPath) override;
	void ItemAdded(const TrayItem& item) override;
	void ItemRemoved(const TrayItem& item) override;
	void ItemRefused(const std::string& path, status_t status, const std::string& reason) override;
	void PictureChanged(const TrayItem& item, const InterfaceHost::Pixels& picture) override;
	void AttentionChanged(const TrayItem& item, bool attention) override;
	void WindowShown(const WindowReport& window) override;
	void WindowClosed(const WindowReport& window) override;
	void SoundPlayed(const std::string& event, int32 item) override;
	void SoundsPreferencesOpened() override;
	void LaunchRecorded(const std::string& signature, const BMessage* message) override;
	void PageNotOpened(const std::optional<std::string>& url, const std::string& reason) override;
	void Trouble(const std::string& text) override;

private:
	struct Item {
		TrayItem item;
		InterfaceHost::Pixels picture;
		bool attention = false;
	};
	// Where a window's box was last drawn.
	struct Placed {
		int row = 0;
		int column = 0;
		bool fits = true;
	};
	typedef std::shared_ptr<std::promise<InterfaceHost::MenuChoice>> Answer;

	// Any thread; false once the loop has stopped.
	bool Post(EventLoop::Task task);

	// The loop's thread.
	std::string Open();
	void Shutdown();
	void Suspend();
	void Resized();
	void ReadInput();
	void ReadOutput(bool error);
	void Key(const TerminalInput& input);
	void StripKey(const TerminalInput& input);
	void WindowKey(const TerminalInput& input);
	void MenuKey(const TerminalInput& input);
	void PromptKey(const TerminalInput& input);
	void Mouse(const TerminalInput& input);
	void ClickItem(int32 id, uint32 buttons);
	void EndMenuWait();
	void ClickControl(const WindowForm& form, const FormControl& control);
	void OpenMenu(const InterfaceHost::MenuDescription& menu, Answer answer);
	void FinishMenu(MenuBox::Outcome outcome);
	void Execute(const std::string& line);
	void RefreshWindow(InterfaceHost::window_id id);
	void RemoveWindow(InterfaceHost::window_id id);
	void SetFront(InterfaceHost::window_id id);
	WindowForm* FrontForm();
	void Say(const std::string& text);
	void Invalidate();
	void Draw();
	void DrawStrip();
	void DrawStatus();
	void DrawHelp();
	int ItemColumn(size_t index) const;

	HostServices& fServices;
	const int fInput;
	const int fOutput;
	const InterfaceHost::window_id fTrayWindow;
	termios fSettings = {};
	EventLoop fLoop;
	int32 fListener = 0;

	std::mutex fLock;
	// Guarded by fLock: the windows whose views changed since the loop last read them.
	std::set<InterfaceHost::window_id> fChanged;

	// The loop's thread only.
	TerminalScreen fScreen;
	OutputRedirect fRedirect;
	bool fOpen = false;
	std::map<int32, Item> fItems;
	int32 fSelected = -1;
	NewsTally fNews;
	std::vector<WindowForm> fWindows;
	std::map<InterfaceHost::window_id, Placed> fPlaced;
	// The window that takes the keys; -1: the strip does.
	InterfaceHost::window_id fFront = -1;
	std::unique_ptr<MenuBox> fMenu;
	Answer fMenuAnswer;
	// Where the next menu opens: the cell of the click that opened it; -1 for below the selected
	// item.
	int fMenuRow = -1;
	int fMenuColumn = 1;
	// Choices the prompt gave for the next menus that open.
	std::deque<MenuPick> fPicks;
	// After a click that may open a menu, the keys typed before it shows wait for it (for at most
	// kMenuWait), so that a person who types ahead reaches the menu.
	bool fMenuWait = false;
	EventLoop::Id fMenuWaitTimer = 0;
	std::deque<TerminalInput> fTypedAhead;
	// The Sounds window this front end opened, while it stands.
	BMessenger fSoundsWindow;
	std::string fStatus;
	bool fHelp = false;
	std::optional<std::string> fPrompt;
	bool fDrawPosted = false;
};

} // namespace DeskbarHost
