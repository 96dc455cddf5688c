// The replicant's menu as the real panels show it on a right click on the icon: a pop-up menu by
// the icon, covering neither it nor the panel, whose entries are the view's and reach it when
// chosen with the keyboard: "Options", "Configure" opens the preferences window, a news item
// opens its page.
#include "Eventually.h"
#include "PanelCases.h"

namespace acceptance {
namespace {

class PanelMenuTest : public DesktopTest, public testing::WithParamInterface<PanelCase> {
protected:
	void SetUp() override
	{
		StartDesktop(GetParam().desktop, GetParam().manager);
		ASSERT_NO_FATAL_FAILURE(StartPanel(GetParam().recipe, GetParam().options));
		StartHost();
		fIcon = AwaitIcon();
		ASSERT_TRUE(fIcon) << "no icon in " << GetParam().name << "; docked:" << DockedIcons();
	}

	// The menu opened from the icon, where the screen shows it.
	std::optional<Rect> OpenMenuOnIcon(const char* what)
	{
		std::optional<std::pair<WindowId, Rect>> menu = OpenMenu(*fIcon);
		if (!menu) {
			ADD_FAILURE() << "no menu opened from the icon at " << *fIcon;
			return std::nullopt;
		}
		KeepShot(what, fScreen->Shot(menu->second));
		KeepShot(std::string(what) + "-screen", fScreen->Shot());
		return menu->second;
	}

	std::optional<Rect> fIcon;
};

// The middle of a menu's first row, from the menu's top edge, in every menu these panels draw.
constexpr int kFirstRow = 14;

// One suite a behaviour, so that a panel that shows a fault of one can be left out of that one.
class MenuChoiceTest : public PanelMenuTest {};
class MenuPlacementTest : public PanelMenuTest {};
class MenuAfterNewsTest : public PanelMenuTest {};

TEST_P(MenuChoiceTest, OptionsConfigureOpensThePreferencesWindow)
{
	std::optional<Rect> menu = OpenMenuOnIcon("menu");
	ASSERT_TRUE(menu);
	// A click on "Options" opens its submenu (the panel may ask the view for it first), and a
	// click on the submenu's first entry chooses it.
	std::vector<WindowId> opened = fScreen->Menus();
	fScreen->Click(menu->CenterX(), menu->y + kFirstRow, 1);
	std::optional<WindowId> submenu = fScreen->AwaitWindow([&](WindowId window) {
		std::vector<WindowId> menus = fScreen->Menus();
		return std::find(menus.begin(), menus.end(), window) != menus.end() &&
		       std::find(opened.begin(), opened.end(), window) == opened.end();
	});
	ASSERT_TRUE(submenu) << "no submenu";
	std::optional<Rect> at = fScreen->Viewable(*submenu);
	ASSERT_TRUE(at && AwaitStill(fScreen->Looker(), *at, 500ms, kAnswerDeadline));
	KeepShot("submenu", fScreen->Shot(*at));
	KeepShot("submenu-screen", fScreen->Shot());
	fScreen->Click(at->CenterX(), at->y + kFirstRow, 1);
	std::vector<std::string> shown = fHost->Await({"window", "shown"});
	ASSERT_GT(shown.size(), 3u);
	EXPECT_EQ(shown[3], "Newsperch Prefrences");
	std::optional<WindowId> window = fScreen->AwaitTitle("Newsperch Prefrences");
	ASSERT_TRUE(window) << "the preferences window is not on the screen";
	KeepShot("preferences", fScreen->Shot());
}

TEST_P(MenuPlacementTest, TheMenuCoversNeitherTheIconNorThePanel)
{
	std::optional<Rect> menu = OpenMenuOnIcon("menu");
	ASSERT_TRUE(menu);
	EXPECT_FALSE(menu->Overlaps(*fIcon)) << "the menu " << *menu << " covers the icon " << *fIcon;
	Rect panel = fPanel.Area(*fScreen);
	EXPECT_FALSE(menu->Overlaps(panel)) << "the menu " << *menu << " covers the panel " << panel;
	EXPECT_TRUE(fScreen->Size().Contains(*menu)) << *menu;
}

TEST_P(MenuAfterNewsTest, TheFirstMenuAfterNewsOpensTheNewestItem)
{
	std::vector<FeedItem> items = FirstItems();
	ServeNews(items);
	for (size_t i = 0; i < items.size(); i++)
		fHost->Await({"sound", "Newsperch"});
	std::optional<Rect> blinking = AwaitBlinkingIcon();
	ASSERT_TRUE(blinking) << "the icon does not blink";
	fIcon = blinking;
	std::optional<Rect> menu = OpenMenuOnIcon("menu-after-news");
	ASSERT_TRUE(menu);
	// "Options", a separator and three items: room for four rows of text at least.
	EXPECT_GE(menu->height, 4 * 16) << *menu;
	// Past "Options" to the newest item.
	for (const char* key : {"Down", "Down", "Return"})
		fScreen->Key(key);
	std::vector<std::string> launch = fHost->Await({"launch"});
	std::string line;
	for (const std::string& field : launch)
		line += field + " ";
	EXPECT_NE(line.find(items[0].url), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Panels, MenuChoiceTest,
                         testing::Values(kXfce, kXfceBottom, kLxqt, kTint2, kTint2Bottom), CaseName);
INSTANTIATE_TEST_SUITE_P(Panels, MenuPlacementTest, testing::Values(kXfce, kXfceBottom, kLxqt), CaseName);
// Plasma's menus are windows of their own (placed by Plasma, 3 pixels over its panel); GNOME Shell
// draws its menus in its stage (SessionTest.cpp).
INSTANTIATE_TEST_SUITE_P(Sessions, MenuChoiceTest, testing::Values(kPlasma), CaseName);
// The display's own menu opens as the desktop's menus do: clear of the icon and of the panel, above
// a panel at the bottom.
INSTANTIATE_TEST_SUITE_P(XEmbedTrays, MenuPlacementTest, testing::Values(kTint2, kTint2Bottom), CaseName);
INSTANTIATE_TEST_SUITE_P(Panels, MenuAfterNewsTest, testing::Values(kLxqt, kTint2, kTint2Bottom), CaseName);
// The panel pops up the layout it holds: it must hold the view's menu with the news already, or it
// shows a box with a scroll arrow.
INSTANTIATE_TEST_SUITE_P(Xfce, MenuAfterNewsTest, testing::Values(kXfce, kXfceBottom), CaseName);

} // namespace
} // namespace acceptance
