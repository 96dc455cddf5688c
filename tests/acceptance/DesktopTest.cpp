/*
 * Drives one test's desktop and finds things on it by comparing pictures and window lists taken
 * before and after an event. The pieces build on each other: the desktop gives the screen its
 * display, the panel needs both, and the settled picture of the panel must be taken before the
 * host starts, because the icon is found as the change against it. News goes through the host's
 * feed, whose request count tells when the replicant has checked. Failures are reported to the
 * running test, often with a kept picture.
 */
#include "DesktopTest.h"

#include <sstream>

#include "Eventually.h"

namespace acceptance {

void DesktopTest::StartDesktop(DesktopOptions options, WindowManagerKind manager)
{
	fDesktop = std::make_unique<Desktop>(std::move(options));
	// ASSERT_TRUE leaves only this function, so a caller that must not go on checks for a fatal
	// failure itself. The screen is opened only once the desktop is known to have a display.
	ASSERT_TRUE(fDesktop->Started());
	fScreen = std::make_unique<Screen>(fDesktop->Display());
	ASSERT_TRUE(fScreen->Ok()) << "cannot connect to " << fDesktop->Display();
	ASSERT_TRUE(StartWindowManager(*fDesktop, *fScreen, manager));
}

void DesktopTest::StartPanel(PanelRecipe recipe, PanelOptions options)
{
	ASSERT_TRUE(recipe(*fDesktop, *fScreen, options, &fPanel));
	// As long as a change must rest to count as settled: a panel that has only just started may
	// still be laying out its plug-ins (lxqt-panel's tray).
	fPanelBefore = AwaitStill(fScreen->Looker(), fPanel.Area(*fScreen), 1500ms, kAnswerDeadline);
	ASSERT_TRUE(fPanelBefore) << fPanel.name << " keeps changing";
	KeepShot("panel-before", *fPanelBefore);
}

void DesktopTest::StartHost(std::vector<FeedItem> items, int pollSeconds)
{
	fHost = std::make_unique<HostOnDesktop>(*fDesktop, std::move(items), pollSeconds);
	ASSERT_TRUE(fHost->Start());
}

std::optional<Rect> DesktopTest::AwaitIcon()
{
	// Without the panel's earlier picture there is nothing to compare with.
	if (!fPanelBefore)
		return std::nullopt;
	return AwaitChange(fScreen->Looker(), *fPanelBefore, kAnswerDeadline);
}

std::optional<Rect> DesktopTest::AwaitBlinkingIcon(std::chrono::milliseconds timeout)
{
	Rect area = fPanel.Area(*fScreen);
	Picture last = fScreen->Shot(area);
	std::optional<Rect> icon;
	Eventually(
	        [&] {
		        Picture now = fScreen->Shot(area);
		        icon = Difference(last, now);
		        // Each look is compared with the one just before it, 50 ms earlier, not with a
		        // fixed picture, so a panel that moved its icons once does not keep counting as
		        // changed.
		        last = std::move(now);
		        return icon && icon->width <= 48 && icon->height <= 48;
	        },
	        timeout, 50ms);
	// After a timeout icon still holds the last difference seen, so the size is tested again: a
	// change of 200 by 30 pixels is a redrawn panel, not an icon, and gives nullopt.
	if (icon && icon->width <= 48 && icon->height <= 48)
		return icon;
	return std::nullopt;
}

void DesktopTest::ServeNews(const std::vector<FeedItem>& items)
{
	// Counted before the command, so a check that comes at once is not missed. With 3 requests so
	// far the wait is for a fourth, and a different number fails the test.
	size_t before = fHost->Feed().Requests().size();
	fHost->SetItems(items);
	fHost->Command("click 1 2 \"Check Now\"");
	EXPECT_EQ(fHost->Feed().WaitForRequests(before + 1, kAnswerDeadline).size(), before + 1)
	        << "no check came";
}

void DesktopTest::ServeNewsAtNextCheck(const std::vector<FeedItem>& items)
{
	// The items are in place before the count is taken, so the request waited for is one that can
	// already fetch them.
	fHost->SetItems(items);
	size_t before = fHost->Feed().Requests().size();
	EXPECT_EQ(fHost->Feed().WaitForRequests(before + 1, kAnswerDeadline).size(), before + 1)
	        << "no check came";
}

std::vector<Picture> DesktopTest::AwaitPictures(const Rect& area, size_t count,
                                                std::chrono::milliseconds timeout)
{
	return acceptance::AwaitPictures(fScreen->Looker(), area, count, timeout);
}

std::optional<std::pair<WindowId, Rect>> DesktopTest::OpenMenu(const Rect& icon)
{
	// Menus already open are noted before the click, so only a window that appears afterwards is
	// taken for the new menu.
	std::vector<WindowId> before = fScreen->Menus();
	fScreen->Click(icon.CenterX(), icon.CenterY(), 3);
	std::optional<WindowId> menu = fScreen->AwaitWindow([&](WindowId window) {
		std::vector<WindowId> menus = fScreen->Menus();
		return std::find(menus.begin(), menus.end(), window) != menus.end() &&
		       std::find(before.begin(), before.end(), window) == before.end();
	});
	if (!menu) {
		KeepShot("no-menu", fScreen->Shot());
		ADD_FAILURE() << "no menu window came";
		return std::nullopt;
	}
	std::optional<Rect> area = fScreen->Viewable(*menu);
	// The place is read again after the pixels settle, since the menu may have moved, resized or
	// closed meanwhile. The later reading is the one returned.
	if (!area || !AwaitStill(fScreen->Looker(), *area, 500ms, kAnswerDeadline) ||
	    !(area = fScreen->Viewable(*menu))) {
		KeepShot("no-menu", fScreen->Shot());
		ADD_FAILURE() << "the menu did not settle on the screen";
		return std::nullopt;
	}
	return std::make_pair(*menu, *area);
}

void DesktopTest::KeepShot(const std::string& what, const Picture& picture, int scale)
{
	const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
	// Needs a running test for the name, for example
	// "DbusmenuTest.TheDumperReadsTheViewsMenu-panel-before". A picture that cannot be kept fails
	// the test without stopping it.
	EXPECT_TRUE(Keep(std::string(test->test_suite_name()) + "." + test->name() + "-" + what, picture, scale));
}

std::string DesktopTest::WindowsAt(const Rect& area)
{
	std::string text;
	for (WindowId window : fScreen->Tree()) {
		std::optional<Rect> at = fScreen->Viewable(window);
		if (!at || !at->Overlaps(area))
			continue;
		std::vector<std::string> types = fScreen->AtomNames(window, "_NET_WM_WINDOW_TYPE");
		std::ostringstream line;
		line << "\n  " << window << " " << fScreen->Class(window) << " " << (types.empty() ? "-" : types[0])
		     << " " << *at;
		text += line.str();
	}
	return text;
}

std::string DesktopTest::DockedIcons()
{
	std::string text;
	for (WindowId window : fScreen->Tree()) {
		// Clients of the XEmbed protocol carry this property, which tells docked icons from other
		// windows. Geometry is used so that an icon that is not viewable is still listed, and
		// marked so.
		if (!fScreen->HasProperty(window, "_XEMBED_INFO"))
			continue;
		std::optional<Rect> at = fScreen->Geometry(window);
		std::ostringstream line;
		if (at)
			line << *at;
		text += " " + line.str() + (fScreen->Viewable(window) ? "" : " (not viewable)");
	}
	return text.empty() ? " none" : text;
}

} // namespace acceptance
