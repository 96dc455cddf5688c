/*
 * Shows one text field per sound event and stores the fields when Save is pressed. The constructor
 * fills them from SoundChoices, the button sends kSaveSounds to the window, and MessageReceived
 * passes that to Save. The window closes itself only after every field was accepted and the file
 * was written.
 */
#include "SoundsWindow.h"

#include "Troubles.h"

#include <AppDefs.h>
#include <Button.h>
#include <Message.h>
#include <TextControl.h>
#include <View.h>

#include <cstdio>

#include "HostText.h"
#include "SoundChoices.h"

namespace DeskbarHost {

namespace {

enum : uint32 {
	kSaveSounds = 'mSVS',
};

constexpr float kWidth = 320;
constexpr float kMargin = 10;
constexpr float kRow = 28;
constexpr float kDivider = 130;
constexpr float kButtonWidth = 80;
const rgb_color kBackground = {216, 216, 216, 255};

BRect WindowFrame(size_t rows)
{
	float height = kMargin + kRow * float(rows) + BButton::kHeight + kMargin;
	// A BRect includes its right and bottom edges, hence the - 1: a width of 320 runs from 140 to
	// 459.
	return BRect(140, 140, 140 + kWidth - 1, 140 + height - 1);
}

} // namespace

SoundsWindow::SoundsWindow(const std::vector<std::string>& events)
    : BWindow(WindowFrame(events.size()), kTitle, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE)
{
	BView* background = new BView(Bounds(), "Sounds View", B_FOLLOW_ALL_SIDES, 0);
	background->SetViewColor(kBackground);
	AddChild(background);

	SoundChoices choices = SoundChoices::Load();
	float top = kMargin;
	for (const std::string& event : events) {
		BTextControl* field = new BTextControl(BRect(kMargin, top, kWidth - kMargin, top), event.c_str(),
		                                       event.c_str(), choices.SoundFor(event).c_str(), nullptr);
		field->SetDivider(kDivider);
		background->AddChild(field);
		// The view tree owns the field; this pointer is good for as long as the window keeps its
		// views.
		fFields.emplace_back(event, field);
		top += kRow;
	}
	BButton* save = new BButton(BRect(kWidth - kMargin - kButtonWidth, top, kWidth - kMargin, top), "Save",
	                            kSaveLabel, new BMessage(kSaveSounds));
	background->AddChild(save);
}

void SoundsWindow::MessageReceived(BMessage* message)
{
	if (message->what == kSaveSounds) {
		Save();
		return;
	}
	BWindow::MessageReceived(message);
}

void SoundsWindow::Save()
{
	// Loaded anew, so that events this window does not list keep what they had.
	SoundChoices choices = SoundChoices::Load();
	bool allTaken = true;
	for (auto& [event, field] : fFields) {
		// A refused field does not hold back the others: their sounds are still saved below, and
		// the window stays open to show the value put back.
		if (!choices.Set(event, field->Text())) {
			field->SetText(choices.SoundFor(event).c_str());
			allTaken = false;
		}
	}
	std::string why;
	bool saved = choices.Save(&why);
	if (!saved)
		SayTrouble("cannot store the sounds: " + why);
	// Posted rather than quitting here, so that the window closes after this message has been
	// handled.
	if (allTaken && saved)
		PostMessage(B_QUIT_REQUESTED);
}

} // namespace DeskbarHost
