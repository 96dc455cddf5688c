#include "DesktopTest.h"

#include "Eventually.h"

namespace acceptance {

void DesktopTest::StartDesktop(DesktopOptions options, WindowManagerKind manager)
{
	fDesktop = std::make_unique<Desktop>(std::move(options));
	ASSERT_TRUE(fDesktop->Started());
	fScreen = std::make_unique<Screen>(fDesktop->Display());
	ASSERT_TRUE(fScreen->Ok()) << "cannot connect to " << fDesktop->Display();
	ASSERT_TRUE(StartWindowManager(*fDesktop, *fScreen, manager));
}

void DesktopTest::StartPanel(PanelRecipe recipe, PanelOptions options)
{
	ASSERT_TRUE(recipe(*fDesktop, *fScreen, options, &fPanel));
	fPanelBefore = fScreen->AwaitStill(fPanel.Area(*fScreen));
	ASSERT_TRUE(fPanelBefore) << fPanel.name << " keeps changing";
	Keep(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-panel-before",
	     *fPanelBefore);
}

void DesktopTest::StartHost(std::vector<FeedItem> items)
{
	fHost = std::make_unique<HostOnDesktop>(*fDesktop, std::move(items));
	ASSERT_TRUE(fHost->Start());
}

std::optional<Rect> DesktopTest::AwaitIcon()
{
	if (!fPanelBefore)
		return std::nullopt;
	// A tray that sizes itself to its icons grows: the panel's old area is looked at again, and so
	// is its new one.
	Rect area = fPanelBefore->area;
	std::optional<Picture> changed = fScreen->AwaitPicture(
	        area, [&](const Picture& now) { return Difference(*fPanelBefore, now).has_value(); }, 10s);
	if (!changed)
		return std::nullopt;
	std::optional<Picture> settled = fScreen->AwaitStill(area);
	if (!settled)
		return std::nullopt;
	return Difference(*fPanelBefore, *settled);
}

void DesktopTest::ServeNews(const std::vector<FeedItem>& items)
{
	size_t before = fHost->Feed().Requests().size();
	fHost->SetItems(items);
	fHost->Command("click 1 2 \"Check Now\"");
	EXPECT_EQ(fHost->Feed().WaitForRequests(before + 1, 10s).size(), before + 1) << "no check came";
}

std::vector<Picture> DesktopTest::AwaitPictures(const Rect& area, size_t count, std::chrono::milliseconds timeout)
{
	std::vector<Picture> seen;
	Eventually(
	        [&] {
		        Picture now = fScreen->Shot(area);
		        if (std::find(seen.begin(), seen.end(), now) == seen.end())
			        seen.push_back(std::move(now));
		        return seen.size() >= count;
	        },
	        timeout, 50ms);
	return seen;
}

} // namespace acceptance
