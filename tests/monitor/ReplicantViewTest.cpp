// The replicant as the Deskbar sees it: its archive, its pulse schedule of checks and its
// blinking icon.
#include "ReplicantTray.h"

#include "DeskbarView.h"
#include "MessageCodes.h"

#include <Message.h>
#include <View.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace replicant_test;

// Archives a fresh replicant, checks the stored fields, then rebuilds a view from that same
// message, the round trip the Deskbar puts it through.
TEST(ReplicantArchiveTest, HoldsTheBaseFieldsTheSignatureAndTheViewName)
{
	std::unique_ptr<BView> made(instantiate_deskbar_item());
	ASSERT_NE(made, nullptr);
	BMessage archive;
	ASSERT_EQ(made->Archive(&archive), B_OK);

	EXPECT_EQ(Strings(archive, "add_on"), std::vector<std::string>{"application/x-vnd.Tarnwick.Newsperch"});
	// The view name stands behind the class name the base archiving stored.
	EXPECT_EQ(Strings(archive, "class"), (std::vector<std::string>{"DeskbarView", "Newsperch View"}));
	EXPECT_EQ(Strings(archive, "_name"), std::vector<std::string>{"Newsperch View"});

	// The unique_ptr owns the rebuilt object; the cast below only borrows it.
	std::unique_ptr<BArchivable> rebuilt(DeskbarView::Instantiate(&archive));
	auto* view = dynamic_cast<DeskbarView*>(rebuilt.get());
	ASSERT_NE(view, nullptr);
	EXPECT_STREQ(view->Name(), "Newsperch View");
	// BRect edges are inclusive, so 0 to 15 spans the 16 pixels of kIconSize.
	EXPECT_EQ(view->Frame(), BRect(0, 0, 15, 15));
	EXPECT_EQ(view->ResizingMode(), uint32(B_FOLLOW_ALL));
	// Without B_PULSE_NEEDED the window's pulses would not reach the view, and it would neither
	// check nor blink.
	EXPECT_EQ(view->Flags(), uint32(B_WILL_DRAW | B_PULSE_NEEDED));
}

// None of these messages names DeskbarView as its class, yet each must still yield one.
TEST(ReplicantArchiveTest, InstantiateAcceptsAnyArchive)
{
	BMessage otherView;
	BView(BRect(1, 2, 30, 40), "Other", B_FOLLOW_NONE, 0).Archive(&otherView);
	BMessage foreign('xxxx');
	foreign.AddString("class", "SomethingElse");
	struct Case {
		const char* what;
		BMessage* archive;
	};
	BMessage empty;
	const Case cases[] = {{"an empty message", &empty},
	                      {"another view's archive", &otherView},
	                      {"an archive of another class", &foreign}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::unique_ptr<BArchivable> rebuilt(DeskbarView::Instantiate(c.archive));
		EXPECT_NE(dynamic_cast<DeskbarView*>(rebuilt.get()), nullptr);
	}
}

using ReplicantPulseTest = ReplicantTest;

// Drives one tray per case pulse by pulse and notes which pulses, numbered from 1, opened a
// connection to the peer.
TEST_F(ReplicantPulseTest, ChecksOnTheFirstPulseAndEveryIntervalAfter)
{
	// A new interval stored and announced once `atCount` pulses have been handled.
	struct Reload {
		uint32 atCount;
		const char* stored;
	};
	struct Case {
		const char* what;
		const char* stored;
		int pulses;
		std::optional<Reload> reload;
		std::vector<int> checkedPulses;
	};
	// Pulse n finds the count at n - 1 and checks when the interval divides it: interval 3 matches
	// counts 0, 3 and 6, so pulses 1, 4 and 7. After the reload to 5, counts 10 and 15 match, so
	// pulses 11 and 16.
	const Case cases[] = {
	        {"interval 1", "PollInterval=1\n", 3, std::nullopt, {1, 2, 3}},
	        {"interval 3", "PollInterval=3\n", 8, std::nullopt, {1, 4, 7}},
	        // The count is not reset: the next check comes on the pulse that finds it at 10.
	        {"interval 3 reloaded as 5 at count 7",
	         "PollInterval=3\n",
	         16,
	         Reload{7, "PollInterval=5\n"},
	         {1, 4, 7, 11, 16}},
	        {"a stored 0 is used as 1", "PollInterval=0\n", 3, std::nullopt, {1, 2, 3}},
	        {"nothing stored: 600", "", 3, std::nullopt, {1}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		settings.WriteSettings(std::string("[Newsperch]\n") + c.stored);
		// A new tray for each case starts the count at 0 again.
		Tray tray;
		std::vector<int> checked;
		// The peer outlives the cases, so its total is compared with the value before each pulse,
		// not with zero.
		size_t connections = peer.Connections();
		for (int pulse = 1; pulse <= c.pulses; pulse++) {
			if (c.reload && pulse - 1 == int(c.reload->atCount)) {
				settings.WriteSettings(std::string("[Newsperch]\n") + c.reload->stored);
				// Send returns once the message is handled, so the next pulse already uses the new
				// interval.
				tray.Send(BMessage(RELOAD_POLL_INTERVAL));
			}
			tray.Pulse();
			// The check runs in its own thread; waiting for its end credits its connection to this
			// pulse and not to a later one.
			ASSERT_TRUE(NoCheckRuns()) << "pulse " << pulse;
			if (peer.Connections() > connections)
				checked.push_back(pulse);
			EXPECT_LE(peer.Connections(), connections + 1) << "pulse " << pulse;
			connections = peer.Connections();
		}
		EXPECT_EQ(checked, c.checkedPulses);
	}
}

TEST_F(ReplicantPulseTest, IconBlinksWhileThereIsNews)
{
	// The first pulse and its check are over here, and the fixture's interval of 1000 keeps later
	// pulses from checking.
	auto tray = OpenTray();
	const std::vector<rgb_color> normal = tray->Icon();
	// The mini icon was read from the program's file and drawn over the tray's colour.
	EXPECT_NE(normal, std::vector<rgb_color>(normal.size(), kTrayColor)) << "no icon drawn";
	EXPECT_EQ(normal[0], kTrayColor) << "the icon's transparent corner shows the tray";

	tray->Pulse();
	EXPECT_EQ(Compare(normal, tray->Icon()), PulseEffect::Unchanged) << "no news, no blinking";

	tray->Notify("Alpha - 1.0", "http://a.example/");
	struct Step {
		const char* what;
		bool redraw;
		PulseEffect want;
	};
	// The steps build on each other, so their order matters.
	const Step steps[] = {
	        {"a pulse inverts the icon", false, PulseEffect::Inverted},
	        {"the next restores it", false, PulseEffect::Unchanged},
	        {"the next inverts it again", false, PulseEffect::Inverted},
	        {"a redraw shows it normal", true, PulseEffect::Unchanged},
	        {"and the pulse after inverts it", false, PulseEffect::Inverted},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.what);
		if (step.redraw)
			tray->Redraw();
		else
			tray->Pulse();
		// Compared with the normal icon, not the previous step: where a pixel changed, a tray
		// colour of 40, 90, 150 must read 215, 165, 105.
		EXPECT_EQ(Compare(normal, tray->Icon()), step.want);
	}

	// Any click takes the news away: the icon is drawn normally and stops blinking.
	tray->Click(B_PRIMARY_MOUSE_BUTTON);
	// The last step left the icon inverted, so the click alone, with no pulse, must have restored
	// it.
	EXPECT_EQ(Compare(normal, tray->Icon()), PulseEffect::Unchanged);
	EXPECT_FALSE(Blinks(*tray));
}

} // namespace
