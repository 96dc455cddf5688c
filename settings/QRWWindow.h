// The preferences window: edits the four settings, opens the Sounds preferences and saves.
// Made with new by the replicant, which keeps no pointer to it: it shows itself at once, runs
// on its own thread and deletes itself when it closes. However it closes, it tells the
// replicant to reload its poll interval.
#pragma once

#include <Window.h>

class BMessenger;
class BTextControl;

class QRWWindow : public BWindow {
public:
	// Takes ownership of `replicant`, a heap messenger to the replicant view.
	explicit QRWWindow(BMessenger* replicant);

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

private:
	BMessenger* replicantMessenger;  // owned; freed when the window quits
	BTextControl* pollIntervalField; // the rest belong to the window's view tree
	BTextControl* proxyServerField;
	BTextControl* proxyAuthField;
	BTextControl* proxyPortField;
};
