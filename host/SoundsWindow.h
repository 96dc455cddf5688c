// The Sounds preferences of the host, which the front end that a person sees opens when a
// program asks for them (the desktop tray's, the terminal's): a window of the interface kit that
// lists the registered sound events, each with the theme sound it plays (SoundChoices.h) in a
// text field; "Save" stores them and closes the window, the close box closes it without storing.
// A sound that is no theme name is not stored: its field shows the earlier choice again and the
// window stays.
//
// Made with new; it shows itself, runs on its own thread and deletes itself when it closes, so
// keep a BMessenger to it, not a pointer.
#pragma once

#include <Window.h>

#include <string>
#include <vector>

class BTextControl;

namespace DeskbarHost {

class SoundsWindow : public BWindow {
public:
	static constexpr const char* kTitle = "Sounds";
	static constexpr const char* kSaveLabel = "Save";

	// One field for each of `events`, in that order.
	explicit SoundsWindow(const std::vector<std::string>& events);

	void MessageReceived(BMessage* message) override;

private:
	void Save();

	// The fields belong to the window's view tree; one for each event, in order.
	std::vector<std::pair<std::string, BTextControl*>> fFields;
};

} // namespace DeskbarHost
