// The text front end: every event of the host as a line on standard output, and its commands
// (HostCommand.h) read from standard input. Standard output belongs to the lines alone: what the
// items print there is captured and printed as "output" lines among them (OutputCapture.h). It
// answers the menus that its own clicks open, and those that no front end's click opened, from
// the queued choices (MenuChooser.h).
//
// One thread of its own runs an event loop (EventLoop.h) that reads the commands and the items'
// output; the events are printed on the thread that raises them, each line whole (EventLog.h).
#pragma once

#include <map>
#include <memory>

#include "EventLog.h"
#include "EventLoop.h"
#include "FrontEnd.h"
#include "HostCommand.h"
#include "MenuChooser.h"
#include "OutputCapture.h"

namespace DeskbarHost {

class TextFrontEnd : public FrontEnd {
public:
	// `input` is read for commands; the caller keeps it open while the front end runs.
	TextFrontEnd(HostServices& services, int input);
	~TextFrontEnd() override;
	TextFrontEnd(const TextFrontEnd&) = delete;
	TextFrontEnd& operator=(const TextFrontEnd&) = delete;

	const char* Name() const override { return "text"; }
	MenuOrigin Origin() const override { return kTextOrigin; }
	bool AnswersUnclaimedMenus() const override { return true; }
	// Takes standard output over for the lines and starts reading commands.
	status_t Start() override;
	// Stops reading commands; the lines go on until Stopped.
	void Stop() override;
	InterfaceHost::MenuChoice AnswerMenu(const InterfaceHost::MenuDescription& menu) override;

	void Ready(const std::string& socketPath) override;
	// Prints what the items still printed, then "stopped".
	void Stopped() override;
	void ItemAdded(const TrayItem& item) override;
	void ItemRemoved(const TrayItem& item) override;
	void ItemRefused(const std::string& path, status_t status, const std::string& reason) override;
	void IconStateChanged(const TrayItem& item, IconState state) override;
	void MenuOpened(const InterfaceHost::MenuDescription& menu) override;
	void WindowShown(const WindowReport& window) override;
	void WindowChanged(const WindowReport& window) override;
	void WindowHidden(const WindowReport& window) override;
	void WindowClosed(const WindowReport& window) override;
	void SoundPlayed(const std::string& event, int32 item) override;
	void SoundsPreferencesOpened() override;
	void LaunchRecorded(const std::string& signature, const BMessage* message) override;
	void PageNotOpened(const std::optional<std::string>& url, const std::string& reason) override;

private:
	// The loop's thread.
	void ReadCommands();
	void ExecuteLine(const std::string& line);
	// False for the quit command.
	bool Execute(const std::string& line);
	void Error(const std::string& text);
	void Click(const HostCommand& command);
	void Close(const Target& target);
	void Type(const std::string& control, const std::string& text);
	void Press(const std::string& label);

	void Print(const std::string& line) { fLog->Print(line); }

	HostServices& fServices;
	const int fInput;
	OutputCapture fCapture;
	// Made by Start; stays until the process ends, as the events may.
	std::unique_ptr<EventLog> fLog;
	MenuChooser fChooser;
	EventLoop fLoop;

	// The loop's thread only.
	EventLoop::Id fInputWatch = 0;
	std::string fPending;
	bool fQuit = false;
};

// A window's fields on its lines: `<id> "<title>"` and its controls, `text "<label>" "<text>"`
// for a text control and `button "<label>"` for a button, in the order of the window's tree.
std::string DescribeWindow(const WindowReport& window);

} // namespace DeskbarHost
