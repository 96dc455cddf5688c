#include "InterfaceTestSupport.h"

#include <Button.h>
#include <InterfaceDefs.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace interface_test;
using InterfaceHost::WindowEvent;

// A window that reports every message its own handler receives.
class RecordingWindow : public BWindow {
public:
	// The mailbox is borrowed, so it must outlive the window; the tests declare it first and close
	// the window before they return.
	explicit RecordingWindow(Mailbox<uint32>* received)
	    : BWindow(BRect(100, 100, 560, 200), "controls", B_FLOATING_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0),
	      fReceived(received)
	{
	}
	void MessageReceived(BMessage* message) override
	{
		// A 'sync' message is left out of the record, so the mailbox counts only what the controls
		// send.
		if (message->what != 'sync')
			fReceived->Put(message->what);
		BWindow::MessageReceived(message);
	}

private:
	Mailbox<uint32>* fReceived;
};

// B_NAVIGABLE lets the keyboard reach a control, which the Tab steps of the text test depend on.
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kControlMode = B_FOLLOW_LEFT | B_FOLLOW_TOP;

TEST(ButtonTest, ClickSendsACopyOfItsMessageToTheWindow)
{
	Mailbox<uint32> received;
	BWindow* window = new RecordingWindow(&received);
	window->AddChild(new BButton(BRect(10, 10, 180, 20), "Button1", "Configure Sound", new BMessage('mSND'),
	                             kControlMode, kControlFlags));
	// The bottom of 20 lies above the top of 70; the control keeps the top and takes its height
	// from kHeight, as the Frame check below confirms.
	window->AddChild(new BButton(BRect(10, 70, 450, 20), "Button2", "Save Settings", new BMessage('mSST'),
	                             kControlMode, kControlFlags));
	window->Show();
	InterfaceHost::window_id id = InterfaceHost::IdOf(window);

	struct Case {
		const char* what;
		std::function<void()> click;
		// A real code also has to be the right button's, since the two buttons carry different
		// ones.
		uint32 want; // 0: nothing arrives
	} cases[] = {
	        {"host click by name", [&] { InterfaceHost::PostClick(id, "Button2"); }, 'mSST'},
	        {"host click by index", [&] { InterfaceHost::PostClick(id, int32(0)); }, 'mSND'},
	        {"press and release inside",
	         [&] {
		         InterfaceHost::PostMouseDown(id, BPoint(20, 80), B_PRIMARY_MOUSE_BUTTON);
		         InterfaceHost::PostMouseUp(id, BPoint(30, 82));
	         },
	         'mSST'},
	        {"released outside",
	         [&] {
		         // The press lands on Button1, but x = 300 is past its right edge at 180, so the
		         // release must cancel the click.
		         InterfaceHost::PostMouseDown(id, BPoint(20, 15), B_PRIMARY_MOUSE_BUTTON);
		         InterfaceHost::PostMouseUp(id, BPoint(300, 15));
	         },
	         0},
	        {"no such button", [&] { InterfaceHost::PostClick(id, "Button3"); }, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		c.click();
		// Without this wait a case that wants no message could pass merely because the click had
		// not been handled yet.
		Sync(window);
		if (c.want == 0) {
			EXPECT_EQ(received.Size(), 0u);
			continue;
		}
		// Taking the message also empties the mailbox for the next case.
		std::optional<uint32> what = received.Take();
		ASSERT_TRUE(what.has_value());
		EXPECT_EQ(*what, c.want);
	}

	// The button keeps its own message: clicking twice sends it twice.
	ASSERT_TRUE(window->Lock());
	auto* save = dynamic_cast<BButton*>(window->FindView("Button2"));
	ASSERT_NE(save, nullptr);
	ASSERT_NE(save->Message(), nullptr);
	EXPECT_EQ(save->Message()->what, 'mSST');
	EXPECT_EQ(save->Frame(), BRect(10, 70, 450, 70 + BButton::kHeight - 1));
	window->Unlock();
	Close(window);
}

TEST(TextControlTest, TypingIntoAMaskedFieldKeepsTheTextAndShowsTheMask)
{
	Mailbox<uint32> received;
	WindowEvents events;
	BWindow* window = new RecordingWindow(&received);
	// Frames whose bottom lies above their top, as the preferences give them.
	auto* server = new BTextControl(BRect(200, 10, 400, 20), "Proxy", "Proxy Server", nullptr, nullptr,
	                                kControlMode, kControlFlags);
	auto* auth = new BTextControl(BRect(200, 40, 450, 20), "Proxy", "Proxy Auth", nullptr, nullptr,
	                              kControlMode, kControlFlags);
	auth->TextView()->HideTyping(true, '*');
	auth->SetDivider(65);
	auth->SetText("me:");
	window->AddChild(server);
	window->AddChild(auth);
	window->Show();
	InterfaceHost::window_id id = InterfaceHost::IdOf(window);

	EXPECT_EQ(auth->Frame(), BRect(200, 40, 450, 40 + BTextControl::kHeight - 1));
	EXPECT_EQ(auth->Divider(), 65);
	// A click into the field focuses it; then type, with a typo mended.
	ASSERT_EQ(InterfaceHost::PostMouseDown(id, BPoint(300, 45), B_PRIMARY_MOUSE_BUTTON), B_OK);
	ASSERT_EQ(InterfaceHost::PostText(id, "pw!x"), B_OK);
	ASSERT_EQ(InterfaceHost::PostKey(id, B_BACKSPACE), B_OK);
	Sync(window);

	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ(auth->Text(), "me:pw!");
	EXPECT_STREQ(server->Text(), "");
	window->Unlock();

	// Once the keys have been handled, the host already reads the new text, before any redraw.
	{
		std::vector<InterfaceHost::ViewInfo> views;
		ASSERT_EQ(InterfaceHost::GetViews(id, &views), B_OK);
		bool found = false;
		for (auto& view : views) {
			if (view.className == "BTextControl" && view.label == "Proxy Auth") {
				EXPECT_EQ(view.text, "******");
				found = true;
			}
		}
		EXPECT_TRUE(found);
	}

	// What the host shows: the label and the mask, never the text.
	ASSERT_TRUE(events.WaitUntil([&] {
		std::vector<InterfaceHost::ViewInfo> views;
		InterfaceHost::GetViews(id, &views);
		for (auto& view : views) {
			if (view.className == "BTextControl" && view.label == "Proxy Auth")
				return view.text == "******" && view.focused;
		}
		return false;
	}));

	// Tab goes on in the order the controls were added, and wraps round.
	ASSERT_EQ(InterfaceHost::PostKey(id, B_TAB), B_OK);
	ASSERT_EQ(InterfaceHost::PostText(id, "host"), B_OK);
	Sync(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ(server->Text(), "host");
	EXPECT_STREQ(auth->Text(), "me:pw!");
	window->Unlock();
	// Coming to a field with Tab selects its text, which typing then replaces.
	ASSERT_EQ(InterfaceHost::PostKey(id, B_TAB), B_OK);
	ASSERT_EQ(InterfaceHost::PostKey(id, '?'), B_OK);
	Sync(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ(auth->Text(), "?");
	window->Unlock();
	EXPECT_EQ(received.Size(), 0u) << "text controls without a message send nothing";
	Close(window);
}

} // namespace
