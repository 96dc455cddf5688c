#include "QRWWindow.h"

#include <AppDefs.h>
#include <Button.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>
#include <String.h>
#include <TextControl.h>
#include <View.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "MessageCodes.h"
#include "Settings.h"

namespace {

const char* kSoundsPrefsSignature = "application/x-vnd.Be.SoundsPrefs";
constexpr uint32 kControlResizing = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr char kCredentialsMask = '*';

// Parses as strtol does, then saturates to the signed 32-bit range the field stands for, and
// hands out that value's unsigned pattern: "-5" arrives above 65535 and is not stored.
uint32 ParseNumber(const char* text)
{
	long value = std::strtol(text != nullptr ? text : "", nullptr, 10);
	if (value > INT32_MAX)
		value = INT32_MAX;
	else if (value < INT32_MIN)
		value = INT32_MIN;
	return static_cast<uint32>(static_cast<int32>(value));
}

BString Decimal(uint32 value)
{
	BString text;
	text << value;
	return text;
}

} // namespace

// The window's texts and frames are the system's own, kept as they have always been although some
// look like slips: the title is spelt "Prefrences", the three proxy fields share the view name
// "Proxy" (nothing looks a control up by name), and every frame gives 20 as its bottom edge, above
// the top in the rows at 40 and 70, where a control takes its natural height all the same.
QRWWindow::QRWWindow(BMessenger* replicant)
    : BWindow(BRect(100, 100, 560, 200), "Newsperch Prefrences", B_FLOATING_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
      replicantMessenger(nullptr)
{
	pollIntervalField = new BTextControl(BRect(10, 40, 180, 20), "Poll Rate", "Polling Interval (in seconds)",
	                                     nullptr, nullptr, kControlResizing, kControlFlags);
	proxyServerField = new BTextControl(BRect(200, 10, 400, 20), "Proxy", "Proxy Server", nullptr, nullptr,
	                                    kControlResizing, kControlFlags);
	proxyAuthField = new BTextControl(BRect(200, 40, 450, 20), "Proxy", "Proxy Auth", nullptr, nullptr,
	                                  kControlResizing, kControlFlags);
	proxyPortField = new BTextControl(BRect(405, 10, 450, 20), "Proxy", "Port", nullptr, nullptr,
	                                  kControlResizing, kControlFlags);

	replicantMessenger = replicant;

	BView* mainView = new BView(Bounds(), "Main View", B_FOLLOW_ALL_SIDES, 0);
	mainView->SetViewColor(216, 216, 216, 255);
	AddChild(mainView);

	BString proxyServer;
	BString proxyAuth;
	uint32 proxyPort = 0;
	uint32 pollInterval = 0;
	LoadSettings(&proxyServer, &proxyAuth, &proxyPort, &pollInterval);

	pollIntervalField->SetDivider(130);
	pollIntervalField->SetText(Decimal(pollInterval).String());
	mainView->AddChild(pollIntervalField);

	proxyServerField->SetDivider(65);
	proxyServerField->SetText(proxyServer.String());
	mainView->AddChild(proxyServerField);

	// The credentials are shown as a mask; the text the save reads stays the text typed.
	proxyAuthField->TextView()->HideTyping(true, kCredentialsMask);
	proxyAuthField->SetDivider(65);
	proxyAuthField->SetText(proxyAuth.String());
	mainView->AddChild(proxyAuthField);

	proxyPortField->SetDivider(20);
	proxyPortField->SetText(Decimal(proxyPort).String());
	mainView->AddChild(proxyPortField);

	BButton* soundButton =
	        new BButton(BRect(10, 10, 180, 20), "Button1", "Configure Sound",
	                    new BMessage(OPEN_SOUNDS_PREFERENCES), kControlResizing, kControlFlags);
	BButton* saveButton = new BButton(BRect(10, 70, 450, 20), "Button2", "Save Settings",
	                                  new BMessage(SAVE_SETTINGS), kControlResizing, kControlFlags);
	mainView->AddChild(soundButton);
	mainView->AddChild(saveButton);

	Show();
}

void QRWWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case OPEN_SOUNDS_PREFERENCES:
		be_roster->Launch(kSoundsPrefsSignature, static_cast<BMessage*>(nullptr), nullptr);
		break;
	case SAVE_SETTINGS: {
		uint32 pollInterval = ParseNumber(pollIntervalField->Text());
		uint32 proxyPort = ParseNumber(proxyPortField->Text());
		SaveSettings(proxyServerField->Text(), proxyAuthField->Text(), proxyPort, pollInterval);
		PostMessage(B_QUIT_REQUESTED);
		break;
	}
	default:
		break;
	}
}

bool QRWWindow::QuitRequested()
{
	std::printf("Quit Requested\n");
	std::fflush(stdout);
	Hide();
	if (replicantMessenger != nullptr) {
		replicantMessenger->SendMessage(RELOAD_POLL_INTERVAL);
		delete replicantMessenger;
		replicantMessenger = nullptr;
	}
	return true;
}
