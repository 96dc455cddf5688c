// News as a notification server shows it: dunst receives a notification when items come, shows a
// bubble, and a click on it (its default action) is a person seeing the news.
#include <iostream>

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
		StartHost();
		fIcon = AwaitIcon();
		ASSERT_TRUE(fIcon) << "no icon in the panel";
	}

	std::optional<Rect> fIcon;
};

TEST_F(DunstTest, NewsShowsABubble)
{
	ServeNews(FirstItems());
	fHost->Await({"sound", "Newsperch"});
	ASSERT_TRUE(Eventually([&] { return DunstDisplayed(*fDesktop).value_or(0) >= 1; }, 10s, 50ms))
	        << "dunst shows nothing";
	std::optional<WindowId> bubble =
	        fScreen->AwaitWindow([&](WindowId window) { return fScreen->Class(window) == "Dunst"; });
	ASSERT_TRUE(bubble) << "no bubble on the screen";
	std::optional<Rect> at = fScreen->Viewable(*bubble);
	ASSERT_TRUE(at);
	KeepShot("bubble", fScreen->Shot(*at));
	// At the bottom right, as configured.
	EXPECT_GT(at->CenterX(), fScreen->Size().width / 2) << *at;
	EXPECT_GT(at->CenterY(), fScreen->Size().height / 2) << *at;

	ASSERT_TRUE(DunstCloseAll(*fDesktop));
	std::vector<ServerNotification> history;
	ASSERT_TRUE(Eventually([&] { return !(history = DunstHistory(*fDesktop)).empty(); }, 5s, 50ms));
	for (const ServerNotification& notification : history)
		std::cout << "dunst: \"" << notification.appName << "\" \"" << notification.summary << "\" \""
		          << notification.body << "\"\n";
}

} // namespace
} // namespace acceptance
