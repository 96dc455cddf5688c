// The tray on a headless Wayland desktop, as a person there sees it: the icon in waybar's tray,
// blinking on news, waybar's menu on a right click reaching the view, and mako showing the news.
#include <unistd.h>

#include <set>

#include "BusClient.h"
#include "Eventually.h"
#include "HostOnDesktop.h"
#include "IconColours.h"
#include "MenuDumper.h"
#include "Sway.h"

namespace acceptance {
namespace {

constexpr Rect kScreen = {0, 0, 1280, 800};

// The middle of a GTK menu's first row, from the menu's top edge.
constexpr int kFirstRow = 14;

// The part of `changed` (a menu and what opened beside it) that lies beside `menu`.
std::optional<Rect> Beside(const Rect& menu, const Rect& changed)
{
	if (changed.x + changed.width > menu.x + menu.width)
		return Rect{menu.x + menu.width, changed.y, changed.x + changed.width - menu.x - menu.width,
		            changed.height};
	if (changed.x < menu.x)
		return Rect{changed.x, changed.y, menu.x - changed.x, changed.height};
	return std::nullopt;
}

// sway refuses root: the whole desktop then runs as nobody.
std::optional<User> Unprivileged()
{
	if (geteuid() != 0)
		return std::nullopt;
	return User{65534, 65534};
}

class SwayTest : public testing::Test {
protected:
	void SetUp() override
	{
		fDesktop = std::make_unique<Desktop>(DesktopOptions{.xvfb = false, .user = Unprivileged()});
		ASSERT_TRUE(fDesktop->Started());
		fSway = std::make_unique<Sway>(*fDesktop);
		ASSERT_TRUE(fSway->Start());
		ASSERT_TRUE(fSway->StartMako());
		ASSERT_TRUE(fSway->StartInput());
		std::optional<Picture> before = AwaitStill(fSway->Looker(), fSway->Bar(), 500ms, kAnswerDeadline);
		ASSERT_TRUE(before);
		fBefore = *before;
		fHost = std::make_unique<HostOnDesktop>(*fDesktop, std::vector<FeedItem>{});
		ASSERT_TRUE(fHost->Start());
		std::optional<Rect> icon = AwaitChange(fSway->Looker(), *before, kAnswerDeadline);
		ASSERT_TRUE(icon) << "no icon in waybar";
		fIcon = *icon;
	}

	void Keep(const std::string& what, const Picture& picture, int scale = 1)
	{
		const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
		EXPECT_TRUE(acceptance::Keep(std::string(test->test_suite_name()) + "." + test->name() + "-" + what,
		                             picture, scale));
	}

	void ServeNews(const std::vector<FeedItem>& items)
	{
		size_t before = fHost->Feed().Requests().size();
		fHost->SetItems(items);
		fHost->Command("click 1 2 \"Check Now\"");
		EXPECT_EQ(fHost->Feed().WaitForRequests(before + 1, kAnswerDeadline).size(), before + 1)
		        << "no check came";
		for (size_t i = 0; i < items.size(); i++)
			fHost->Await({"sound", "Newsperch"});
	}

	// Right-clicks the icon; where waybar's menu shows, once it has settled. While the icon
	// blinks, the picture to compare with is taken as it rests between two pulses: opening the
	// menu ends the blink.
	std::optional<Rect> OpenMenu(bool blinking = false)
	{
		if (blinking)
			fHost->Await({"icon", "normal"});
		Picture before = fSway->Shot(kScreen);
		fSway->Input().Click(fIcon.CenterX(), fIcon.CenterY(), 3);
		std::optional<Rect> menu = AwaitChange(fSway->Looker(), before, kAnswerDeadline);
		if (menu)
			Keep("menu", fSway->Shot(*menu));
		return menu;
	}

	std::unique_ptr<Desktop> fDesktop;
	std::unique_ptr<Sway> fSway;
	std::unique_ptr<HostOnDesktop> fHost;
	// The bar before the host, and where it shows the icon.
	Picture fBefore;
	Rect fIcon;
};

TEST_F(SwayTest, TheIconAppearsInWaybarAndBlinksOnNews)
{
	Picture shown = fSway->Shot(fIcon);
	Keep("bar", fSway->Shot(fSway->Bar()));
	Keep("icon", shown, 8);
	EXPECT_TRUE(fSway->Bar().Contains(fIcon)) << fIcon;
	EXPECT_GE(fIcon.width, 12) << fIcon;
	EXPECT_LE(fIcon.width, 24) << fIcon;
	EXPECT_GT(shown.Colours(), 3u) << "no bird in " << fIcon;

	ServeNews({{"Saltbox 2.1", "Keeps your recipes", "http://www.wendra.example/app/30"}});
	std::vector<Picture> seen = AwaitPictures(fSway->Looker(), fIcon, 2, kAnswerDeadline);
	ASSERT_GE(seen.size(), 2u) << "the icon does not blink";
	for (size_t i = 0; i < seen.size(); i++)
		Keep("blink-" + std::to_string(i), seen[i], 8);
}

// At waybar's size, the picture's own colours only: waybar, which searches the item's theme
// folder alone, draws the 24 pixel icon it finds there (it scales the largest pixmap, else).
TEST_F(SwayTest, TheIconAtWaybarsSizeHasThePicturesOwnColours)
{
	std::optional<std::string> item = AwaitStatusNotifierItem(*fDesktop);
	ASSERT_TRUE(item) << "no StatusNotifierItem on the bus";
	BusClient bus(fDesktop->BusAddress());
	std::vector<BusClient::Pixmap> pixmaps =
	        bus.PixmapProperty(*item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "IconPixmap");
	ASSERT_FALSE(pixmaps.empty());
	Picture shown = fSway->Shot(fIcon);
	Keep("icon", shown, 8);
	std::set<uint32_t> foreign = ForeignColours(shown, fBefore.Crop(fIcon), pixmaps[0]);
	EXPECT_TRUE(foreign.empty()) << foreign.size() << " colours that the picture does not have, at " << fIcon;
}

TEST_F(SwayTest, WaybarsMenuOpensThePreferences)
{
	std::optional<Rect> menu = OpenMenu();
	ASSERT_TRUE(menu) << "no menu on a right click";
	// The menu of a layer surface never has the keyboard: a click on "Options" opens its submenu
	// beside it, and a click on the submenu's first entry chooses it.
	Picture before = fSway->Shot(kScreen);
	fSway->Input().Click(menu->CenterX(), menu->y + kFirstRow, 1);
	std::optional<Rect> submenu = AwaitChange(fSway->Looker(), before, kAnswerDeadline);
	ASSERT_TRUE(submenu) << "no submenu";
	Keep("submenu", fSway->Shot(*submenu));
	std::optional<Rect> beside = Beside(*menu, *submenu);
	ASSERT_TRUE(beside) << "the submenu " << *submenu << " is not beside the menu " << *menu;
	fSway->Input().Click(beside->CenterX(), beside->y + kFirstRow, 1);
	std::vector<std::string> shown = fHost->Await({"window", "shown"});
	ASSERT_GT(shown.size(), 3u);
	EXPECT_EQ(shown[3], "Newsperch Prefrences");
}

// waybar pops up the layout it holds: it must hold the view's menu with the news already, or it
// shows a small box with nothing in it to choose.
TEST_F(SwayTest, TheFirstMenuAfterNewsOpensTheNewestItem)
{
	std::vector<FeedItem> items = {{"Saltbox 2.1", "Keeps your recipes", "http://www.wendra.example/app/30"}};
	ServeNews(items);
	std::optional<Rect> menu = OpenMenu(true);
	ASSERT_TRUE(menu) << "no menu on a right click";
	// "Options", a separator and the item.
	EXPECT_GE(menu->height, 3 * 16) << *menu;
	// The last entry is the item.
	fSway->Input().Click(menu->CenterX(), menu->y + menu->height - kFirstRow, 1);
	std::vector<std::string> launch = fHost->Await({"launch"});
	std::string line;
	for (const std::string& field : launch)
		line += field + " ";
	EXPECT_NE(line.find(items[0].url), std::string::npos) << line;
}

TEST_F(SwayTest, MakoShowsTheNews)
{
	ServeNews({{"Saltbox 2.1", "Keeps your recipes", "http://www.wendra.example/app/30"}});
	// The count comes with the sound, the item's name a moment later, when it has joined the
	// view's menu: the notification is replaced then.
	const std::string want = "1 new\nSaltbox 2.1 - Keeps your recipes";
	std::vector<ServerNotification> shown;
	EXPECT_TRUE(Eventually(
	        [&] {
		        shown = fSway->MakoNotifications();
		        return shown.size() == 1 && shown[0].body == want;
	        },
	        kAnswerDeadline, 100ms));
	ASSERT_FALSE(shown.empty()) << "mako shows nothing";
	EXPECT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0].summary, "Newsperch");
	EXPECT_EQ(shown[0].body, want);
	Keep("screen", fSway->Shot(kScreen));
}

// mako's default action is a click on the view: the news is seen and the icon rests.
TEST_F(SwayTest, MakosDefaultActionEndsTheBlink)
{
	ServeNews({{"Saltbox 2.1", "Keeps your recipes", "http://www.wendra.example/app/30"}});
	ASSERT_TRUE(Eventually([&] { return !fSway->MakoNotifications().empty(); }, kAnswerDeadline, 100ms))
	        << "mako shows nothing";
	fHost->Await({"icon", "inverted"});
	ASSERT_TRUE(fSway->MakoInvoke());
	fHost->Await({"icon", "normal"});
	EXPECT_FALSE(fHost->Process().NextLine(host_lines::StartsWith({"icon", "inverted"}), 3s))
	        << "the icon still blinks";
}

} // namespace
} // namespace acceptance
