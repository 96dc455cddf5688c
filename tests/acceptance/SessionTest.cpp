// The tray in the whole desktop sessions, beyond what the panels' tables ask of every panel: the
// menu that GNOME Shell draws in its own stage, and the desktops' own notification servers, whose
// bubbles a person clicks.
#include <set>

#include "BusClient.h"
#include "Eventually.h"
#include "IconColours.h"
#include "MenuDumper.h"
#include "PanelCases.h"

namespace acceptance {
namespace {

class SessionTest : public DesktopTest, public testing::WithParamInterface<PanelCase> {
protected:
	void SetUp() override
	{
		StartDesktop(GetParam().desktop, GetParam().manager);
		ASSERT_NO_FATAL_FAILURE(StartPanel(GetParam().recipe, GetParam().options));
		StartHost({}, fPollSeconds);
		std::optional<Rect> icon = AwaitIcon();
		ASSERT_TRUE(icon) << "no icon in " << GetParam().name;
		fIcon = *icon;
	}

	// The screen but the panel's strip at its top or bottom edge: where bubbles and menus show.
	Rect OffThePanel()
	{
		Rect screen = fScreen->Size();
		Rect panel = fPanel.Area(*fScreen);
		int top = panel.y == 0 ? panel.y + panel.height : 0;
		int bottom = panel.y == 0 ? screen.height : panel.y;
		return {0, top, screen.width, bottom - top};
	}

	// Waits for what `act` brings up off the panel to show; where it is.
	std::optional<Rect> AwaitShown(const std::function<void()>& act, const char* what)
	{
		std::optional<Picture> before = AwaitStill(fScreen->Looker(), OffThePanel(), 500ms, kAnswerDeadline);
		if (!before)
			return std::nullopt;
		act();
		std::optional<Rect> shown =
		        acceptance::AwaitShown(fScreen->Looker(), *before, 500ms, kAnswerDeadline);
		if (shown)
			KeepShot(what, fScreen->Shot(*shown));
		KeepShot(std::string(what) + "-screen", fScreen->Shot());
		return shown;
	}

	void AwaitNews(size_t items)
	{
		for (size_t i = 0; i < items; i++)
			fHost->Await({"sound", "Newsperch"});
	}

	int fPollSeconds = 3600;
	Rect fIcon;
};

// The replicant checks by itself, so that no click on the view sees the news in between.
class SessionPollingTest : public SessionTest {
protected:
	SessionPollingTest() { fPollSeconds = 2; }
};

// A click on the bubble is its default action: a click on the view, which ends the blink.
TEST_P(SessionTest, ClickingTheBubbleEndsTheBlink)
{
	std::optional<Rect> bubble = AwaitShown([&] { ServeNews(FirstItems()); }, "bubble");
	AwaitNews(FirstItems().size());
	ASSERT_TRUE(bubble) << "no bubble on the screen";
	fHost->Await({"icon", "inverted"});
	fScreen->Click(bubble->CenterX(), bubble->CenterY(), 1);
	fHost->Await({"icon", "normal"});
	// The view pulses once a second: three seconds without an inversion is an icon at rest.
	EXPECT_FALSE(fHost->Process().NextLine(host_lines::StartsWith({"icon", "inverted"}), 3s))
	        << "the icon still blinks";
	KeepShot("after", fScreen->Shot(fPanel.Area(*fScreen)));
}

// News not yet seen is one bubble, which grows, not one for each check that brought some.
TEST_P(SessionPollingTest, UnseenNewsIsOneBubble)
{
	std::vector<FeedItem> items = FirstItems();
	std::optional<Picture> without = AwaitStill(fScreen->Looker(), OffThePanel(), 500ms, kAnswerDeadline);
	ASSERT_TRUE(without);
	ServeNewsAtNextCheck({items.begin() + 1, items.end()});
	AwaitNews(2);
	std::optional<Rect> first = acceptance::AwaitShown(fScreen->Looker(), *without, 500ms, kAnswerDeadline);
	ASSERT_TRUE(first) << "no bubble on the screen";
	KeepShot("bubble-first", fScreen->Shot(*first));
	ServeNewsAtNextCheck(items);
	AwaitNews(1);
	// A second bubble would stand beside or above the first one: what differs from the screen
	// without bubbles is the one bubble's place still.
	std::optional<Rect> now = acceptance::AwaitShown(fScreen->Looker(), *without, 1s, kAnswerDeadline);
	ASSERT_TRUE(now) << "the bubble has gone";
	KeepShot("bubble-grown", fScreen->Shot(*now));
	EXPECT_LE(now->height, first->height + first->height / 2)
	        << "one bubble was " << *first << ", now " << *now;
	EXPECT_LE(now->width, first->width + first->width / 2) << "one bubble was " << *first << ", now " << *now;
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionTest, testing::Values(kPlasma, kGnome), CaseName);
// Plasma stacks its popups, and a second one would show; GNOME Shell shows one banner at a time,
// for a few seconds, and its message list is not read here.
INSTANTIATE_TEST_SUITE_P(Sessions, SessionPollingTest, testing::Values(kPlasma), CaseName);

// GNOME Shell's top bar, which the shell draws in its own stage, menus included.
class GnomeTopBarTest : public SessionTest {};

// At the bar's size, the picture's own colours only (as the shell draws them, four bits a
// channel).
TEST_P(GnomeTopBarTest, TheIconAtTheBarsSizeHasThePicturesOwnColours)
{
	std::optional<std::string> item = AwaitStatusNotifierItem(*fDesktop);
	ASSERT_TRUE(item) << "no StatusNotifierItem on the bus";
	BusClient bus(fDesktop->BusAddress());
	std::vector<BusClient::Pixmap> pixmaps =
	        bus.PixmapProperty(*item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "IconPixmap");
	ASSERT_FALSE(pixmaps.empty());
	Picture shown = fScreen->Shot(fIcon);
	KeepShot("icon", shown, 8);
	std::set<uint32_t> foreign = ForeignColours(shown, fPanelBefore->Crop(fIcon), pixmaps[0], 0xf0f0f0);
	EXPECT_TRUE(foreign.empty()) << foreign.size() << " colours that the picture does not have, at " << fIcon;
}

// A right click opens the menu below the bar, and the keyboard goes through it as a person's
// does, Options, then Configure.
TEST_P(GnomeTopBarTest, OptionsConfigureOpensThePreferencesWindow)
{
	std::optional<Rect> menu =
	        AwaitShown([&] { fScreen->Click(fIcon.CenterX(), fIcon.CenterY(), 3); }, "menu");
	ASSERT_TRUE(menu) << "no menu below the icon";
	EXPECT_FALSE(menu->Overlaps(fIcon)) << "the menu " << *menu << " covers the icon " << fIcon;
	fHost->Await({"menu"});
	// The first entry, Options, opens its submenu in place; its first entry is Configure.
	std::optional<Picture> closed = AwaitStill(fScreen->Looker(), *menu, 500ms, kAnswerDeadline);
	for (const char* key : {"Down", "Return"})
		fScreen->Key(key);
	if (closed && AwaitChange(fScreen->Looker(), *closed, kAnswerDeadline))
		KeepShot("submenu-screen", fScreen->Shot());
	for (const char* key : {"Down", "Return"})
		fScreen->Key(key);
	std::vector<std::string> shown = fHost->Await({"window", "shown"});
	ASSERT_GT(shown.size(), 3u);
	EXPECT_EQ(shown[3], "Newsperch Prefrences");
	ASSERT_TRUE(fScreen->AwaitTitle("Newsperch Prefrences")) << "the preferences window is not on the screen";
	KeepShot("preferences", fScreen->Shot());
}

INSTANTIATE_TEST_SUITE_P(Sessions, GnomeTopBarTest, testing::Values(kGnome), CaseName);

} // namespace
} // namespace acceptance
