// News as a notification server shows it: dunst receives a notification when items come and shows
// a bubble at its corner; a click on the bubble (its default action) is a person seeing the news.
#include <signal.h>

#include "Dunst.h"
#include "Eventually.h"
#include "PanelCases.h"

namespace acceptance {
namespace {

class DunstTest : public DesktopTest {
protected:
	void SetUp() override
	{
		StartDesktop({.bus = kXfconf});
		ASSERT_TRUE(StartDunst(*fDesktop));
		ASSERT_NO_FATAL_FAILURE(StartPanel(StartXfcePanel));
		StartHost({}, fPollSeconds);
		ASSERT_TRUE(AwaitIcon()) << "no icon in the panel";
	}

	void AwaitNews(size_t items)
	{
		for (size_t i = 0; i < items; i++)
			fHost->Await({"sound", "Newsperch"});
	}

	bool AwaitDisplayed(int count, std::chrono::milliseconds timeout = kAnswerDeadline)
	{
		return Eventually([&] { return DunstDisplayed(*fDesktop).value_or(0) >= count; }, timeout, 50ms);
	}

	// What dunst received, once the bubbles on the screen are put away into its history.
	std::vector<ServerNotification> Received()
	{
		EXPECT_TRUE(DunstCloseAll(*fDesktop));
		std::vector<ServerNotification> history;
		Eventually([&] { return !(history = DunstHistory(*fDesktop)).empty(); }, kAnswerDeadline, 50ms);
		return history;
	}

	int fPollSeconds = 3600;
};

// The replicant checks by itself, so that no click on the view sees the news in between.
class DunstPollingTest : public DunstTest {
protected:
	DunstPollingTest() { fPollSeconds = 2; }
};

TEST_F(DunstTest, NewsShowsABubbleThatCountsTheItems)
{
	ServeNews(FirstItems());
	AwaitNews(3);
	ASSERT_TRUE(AwaitDisplayed(1)) << "dunst shows nothing";
	std::optional<WindowId> bubble =
	        fScreen->AwaitWindow([&](WindowId window) { return fScreen->Class(window) == "Dunst"; });
	ASSERT_TRUE(bubble) << "no bubble on the screen";
	std::optional<Rect> at = fScreen->Viewable(*bubble);
	ASSERT_TRUE(at);
	KeepShot("bubble", fScreen->Shot(*at));
	// At the bottom right, as configured.
	EXPECT_GT(at->CenterX(), fScreen->Size().width / 2) << *at;
	EXPECT_GT(at->CenterY(), fScreen->Size().height / 2) << *at;

	std::vector<ServerNotification> received = Received();
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].summary, "Newsperch");
	EXPECT_EQ(received[0].body, "3 new");
}

// The default action only marks the news as seen and never reaches the view: the icon goes on
// blinking.
TEST_F(DunstTest, DISABLED_TheBubblesDefaultActionEndsTheBlink)
{
	ServeNews(FirstItems());
	AwaitNews(3);
	ASSERT_TRUE(AwaitDisplayed(1)) << "dunst shows nothing";
	fHost->Await({"icon", "inverted"});
	ASSERT_TRUE(DunstDefaultAction(*fDesktop));
	fHost->Await({"icon", "normal"});
	// The view pulses once a second: three seconds without an inversion is an icon at rest.
	EXPECT_FALSE(fHost->Process().NextLine(host_lines::StartsWith({"icon", "inverted"}), 3s))
	        << "the icon still blinks";
}

// Each burst opens a notification of its own, also while the earlier ones are unread.
TEST_F(DunstPollingTest, DISABLED_UnseenNewsIsOneNotificationThatGrows)
{
	std::vector<FeedItem> items = FirstItems();
	ServeNewsAtNextCheck({items.begin() + 1, items.end()});
	AwaitNews(2);
	ASSERT_TRUE(AwaitDisplayed(1)) << "dunst shows nothing";
	ServeNewsAtNextCheck(items);
	AwaitNews(1);
	EXPECT_FALSE(AwaitDisplayed(2, 3s)) << "a second bubble";
	std::vector<ServerNotification> received = Received();
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].body.rfind("3 new", 0), 0u) << received[0].body;
	EXPECT_NE(received[0].body.find(items[0].Name()), std::string::npos) << received[0].body;
}

} // namespace
} // namespace acceptance
