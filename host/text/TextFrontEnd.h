// The text front end: the host's event lines on standard output (the session's log writes them)
// and its commands on standard input (HostCommand.h), read on a thread of its own. It prints the
// lines of sounds, the Sounds preferences and menus, and answers the menus that its own clicks
// open, and those that no front end's click opened, from the queued choices (MenuChooser.h).
#pragma once

#include <thread>

#include "FrontEnd.h"
#include "HostCommand.h"
#include "MenuChooser.h"

namespace DeskbarHost {

class TextFrontEnd : public FrontEnd {
public:
	// `input` is read for commands; the caller keeps it open while the front end runs.
	TextFrontEnd(HostServices& services, int input);
	~TextFrontEnd() override;
	TextFrontEnd(const TextFrontEnd&) = delete;
	TextFrontEnd& operator=(const TextFrontEnd&) = delete;

	const char* Name() const override { return "text"; }
	status_t Start() override;
	void Stop() override;

	void SoundPlayed(const std::string& event) override;
	void SoundsPreferencesOpened() override;
	void MenuOpened(const InterfaceHost::MenuDescription& menu) override;
	InterfaceHost::MenuChoice AnswerMenu(const InterfaceHost::MenuDescription& menu) override;

private:
	void ReadCommands();
	// False for the quit command.
	bool Execute(const std::string& line);
	void Error(const std::string& text);
	void Click(const HostCommand& command);
	void Close(const Target& target);
	void Type(const std::string& control, const std::string& text);
	void Press(const std::string& label);

	HostServices& fServices;
	int fInput;
	int fStopPipe[2] = {-1, -1};
	MenuChooser fChooser;
	std::thread fReader;
};

} // namespace DeskbarHost
