// A test tray: a window with a container view standing in for the Deskbar's tray, holding a
// replicant rebuilt from the archive of a default-constructed one, as the Deskbar does. The
// window does not pulse by itself: the test drives each pulse and knows when it has been handled.
#pragma once

#include "DeskbarView.h"
#include "HttpPeer.h"
#include "MessageCodes.h"
#include "ReplicantHarness.h"
#include "SiteConstants.h"

#include <AppDefs.h>
#include <InterfaceHost.h>
#include <Message.h>
#include <Messenger.h>
#include <NetHost.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace replicant_test {

// Where the tray window stands on the screen and where the replicant stands in it.
const BRect kTrayFrame(200, 300, 263, 321);
const BPoint kViewAt(20, 3);
const rgb_color kTrayColor = {40, 90, 150, 255};
// The replicant's icon size.
constexpr int32 kIconSize = 16;

class Tray {
public:
	Tray()
	{
		fWindow = new BWindow(kTrayFrame, "Test tray", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
		fWindow->SetPulseRate(0);
		BView* container = new BView(fWindow->Bounds(), "Container", B_FOLLOW_ALL, B_WILL_DRAW);
		container->SetViewColor(kTrayColor);
		fWindow->AddChild(container);
		fWindow->Show();
		fId = InterfaceHost::IdOf(fWindow);
		fWindowMessenger = BMessenger(nullptr, fWindow);

		BView* made = instantiate_deskbar_item();
		BMessage archive;
		made->Archive(&archive);
		delete made;
		BView* rebuilt = dynamic_cast<BView*>(DeskbarView::Instantiate(&archive));
		EXPECT_NE(rebuilt, nullptr);
		if (rebuilt == nullptr)
			return;
		rebuilt->MoveTo(kViewAt);
		if (fWindow->Lock()) {
			container->AddChild(rebuilt);
			fView = BMessenger(rebuilt);
			fWindow->Unlock();
		}
		Sync();
	}

	~Tray()
	{
		if (fWindow->Lock())
			fWindow->Quit();
	}

	Tray(const Tray&) = delete;
	Tray& operator=(const Tray&) = delete;

	InterfaceHost::window_id Id() const { return fId; }

	// Whatever was queued for the window before has been handled.
	void Sync()
	{
		BMessage ping('sync');
		BMessage reply;
		EXPECT_EQ(fWindowMessenger.SendMessage(&ping, &reply, kDeadlineMicros, kDeadlineMicros), B_OK);
	}

	// One pulse, handled when this returns.
	void Pulse()
	{
		BMessage pulse(B_PULSE);
		BMessage reply;
		EXPECT_EQ(fWindowMessenger.SendMessage(&pulse, &reply, kDeadlineMicros, kDeadlineMicros), B_OK);
	}

	// Sends `message` to the replicant and waits until it has been handled, as a check delivers
	// its notifications.
	void Send(const BMessage& message)
	{
		BMessage copy(message);
		BMessage reply;
		EXPECT_EQ(fView.SendMessage(&copy, &reply, kDeadlineMicros, kDeadlineMicros), B_OK);
	}

	void Notify(const char* name, const char* url)
	{
		BMessage notification(FEED_ITEM_NOTIFICATION);
		if (name != nullptr)
			notification.AddString("name", name);
		if (url != nullptr)
			notification.AddString("be:url", url);
		Send(notification);
	}

	// A press and release of `buttons` on the icon; returns once the press, and any command
	// that a menu opened by it sent to the replicant, have been handled.
	void Click(uint32 buttons)
	{
		BPoint where = kViewAt + BPoint(5, 6);
		EXPECT_EQ(InterfaceHost::PostMouseDown(fId, where, buttons), B_OK);
		EXPECT_EQ(InterfaceHost::PostMouseUp(fId, where), B_OK);
		// The first round trip ends after the press; a chosen item's message was queued during it.
		Sync();
		Sync();
	}

	// Draws the replicant anew, as the tray does when it is uncovered.
	void Redraw()
	{
		if (fWindow->Lock()) {
			BLooper* looper = nullptr;
			if (BView* asView = dynamic_cast<BView*>(fView.Target(&looper)))
				asView->Invalidate();
			fWindow->Unlock();
		}
		Sync();
	}

	// The pixels under the icon, row by row.
	std::vector<rgb_color> Icon() const
	{
		InterfaceHost::Pixels pixels;
		EXPECT_EQ(InterfaceHost::GetPixels(fId, &pixels), B_OK);
		std::vector<rgb_color> icon;
		for (int32 y = 0; y < kIconSize; y++) {
			for (int32 x = 0; x < kIconSize; x++)
				icon.push_back(pixels.At(int32(kViewAt.x) + x, int32(kViewAt.y) + y));
		}
		return icon;
	}

private:
	BWindow* fWindow;
	InterfaceHost::window_id fId = -1;
	BMessenger fWindowMessenger;
	BMessenger fView;
};

// What one pulse did to the icon: left it alone, or inverted the pixels under it (and at least
// one of them).
enum class PulseEffect { Unchanged, Inverted, Other };

inline PulseEffect Compare(const std::vector<rgb_color>& before, const std::vector<rgb_color>& after)
{
	bool changed = false;
	for (size_t i = 0; i < before.size() && i < after.size(); i++) {
		if (before[i] == after[i])
			continue;
		const rgb_color& b = before[i];
		const rgb_color& a = after[i];
		if (a.red != 255 - b.red || a.green != 255 - b.green || a.blue != 255 - b.blue)
			return PulseEffect::Other;
		changed = true;
	}
	return changed ? PulseEffect::Inverted : PulseEffect::Unchanged;
}

// Whether the icon blinks: one pulse inverts it and the next puts it back.
inline bool Blinks(Tray& tray)
{
	std::vector<rgb_color> normal = tray.Icon();
	tray.Pulse();
	PulseEffect first = Compare(normal, tray.Icon());
	tray.Pulse();
	EXPECT_EQ(Compare(normal, tray.Icon()), PulseEffect::Unchanged) << "the second pulse restores the icon";
	EXPECT_NE(first, PulseEffect::Other);
	return first == PulseEffect::Inverted;
}

// Everything a replicant reaches stood in for: the settings (an interval long enough that only
// the first pulse checks), the site (an empty feed on loopback), no Deskbar host, the sound
// sink, the browser and the menu tracker.
class ReplicantTest : public testing::Test {
protected:
	ReplicantTest() { settings.WriteSettings("[Newsperch]\nPollInterval=1000\n"); }

	void TearDown() override { EXPECT_TRUE(NoCheckRuns()) << "a check was still running"; }

	// A tray whose first pulse, and the check it starts, are over.
	std::unique_ptr<Tray> OpenTray()
	{
		auto tray = std::make_unique<Tray>();
		tray->Pulse();
		EXPECT_TRUE(NoCheckRuns());
		return tray;
	}

	// Opens the menu with a secondary click, answers it with `choice` and returns what it showed.
	InterfaceHost::MenuDescription OpenMenu(Tray& tray, InterfaceHost::MenuChoice choice = {})
	{
		size_t before = menus.Shown().size();
		menus.Choose(std::move(choice));
		tray.Click(B_SECONDARY_MOUSE_BUTTON);
		std::vector<InterfaceHost::MenuDescription> shown = menus.Shown();
		EXPECT_EQ(shown.size(), before + 1) << "the menu did not open";
		return shown.empty() ? InterfaceHost::MenuDescription() : shown.back();
	}

	// The labels of the news items, from index 2 of the menu.
	std::vector<std::string> NewsItems(Tray& tray) { return Labels(OpenMenu(tray).items, 2); }

	PrivateSettingsFolder settings{"replicant-settings"};
	DeskbarStandIn deskbar;
	loopback::HttpPeer peer{FeedReply({})};
	NetRedirect redirect{SITE_HOST, 80, "127.0.0.1", peer.Port()};
	BeepRecorder beeps;
	BrowserRecorder browser;
	MenuRecorder menus;
};

} // namespace replicant_test
