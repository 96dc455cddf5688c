// The replicant's pop-up menu of recent items, the mouse on its icon, and the commands the menu
// sends it.
#include "MessageCodes.h"
#include "ReplicantTray.h"

#include <AppDefs.h>
#include <DeskbarProtocol.h>
#include <InterfaceHost.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace replicant_test;
using InterfaceHost::MenuChoice;
using InterfaceHost::MenuDescription;
using InterfaceHost::MenuEntry;

// Where the fixed items stand: the "Options" submenu, and its items.
const MenuChoice kConfigure = {0, 0};
const MenuChoice kCheckNow = {0, 1};
const MenuChoice kGoTo = {0, 2};
const MenuChoice kQuit = {0, 4};
const MenuChoice kFirstNewsItem = {2};

using ReplicantMenuTest = ReplicantTest;

TEST_F(ReplicantMenuTest, AtRestHoldsTheOptionsAndASeparatorOpenedOverTheIcon)
{
	auto tray = OpenTray();
	MenuDescription menu = OpenMenu(*tray);

	EXPECT_EQ(menu.title, "Menu");
	EXPECT_EQ(menu.fontSize, 10);
	ASSERT_EQ(Labels(menu.items), (std::vector<std::string>{"Options", "-"}));
	ASSERT_TRUE(menu.items[0].hasSubmenu);
	EXPECT_EQ(Labels(menu.items[0].submenu),
	          (std::vector<std::string>{"Configure", "Check Now", "GoTo Wendra.example", "-", "Quit"}));
	for (const MenuEntry& entry : menu.items[0].submenu) {
		if (entry.separator)
			continue;
		SCOPED_TRACE(entry.label);
		EXPECT_EQ(entry.shortcut, 0);
		EXPECT_EQ(entry.modifiers, 0u);
		EXPECT_TRUE(entry.enabled);
		EXPECT_FALSE(entry.marked);
	}

	// The click's point and the icon's bounds, both in screen coordinates.
	const BPoint iconOnScreen = kTrayFrame.LeftTop() + kViewAt;
	EXPECT_EQ(menu.where, iconOnScreen + BPoint(5, 6));
	ASSERT_TRUE(menu.hasClickToOpen);
	EXPECT_EQ(menu.clickToOpen, BRect(iconOnScreen, iconOnScreen + BPoint(15, 15)));

	// Choosing nothing changes nothing.
	EXPECT_EQ(Labels(OpenMenu(*tray).items), (std::vector<std::string>{"Options", "-"}));
	EXPECT_TRUE(browser.Records().empty());
	EXPECT_EQ(peer.Connections(), 1u);
}

TEST_F(ReplicantMenuTest, NotificationsAddNewItemsNewestFirstAndAnnounceThem)
{
	struct Notification {
		const char* name; // null: no "name" field
	};
	// Twenty-one distinct items: the menu keeps the twenty newest, newest first.
	std::vector<std::string> names;
	for (int i = 1; i <= 21; i++)
		names.push_back("Item " + std::to_string(i));
	std::vector<Notification> many;
	for (const std::string& name : names)
		many.push_back({name.c_str()});
	const std::vector<std::string> newestTwenty(names.rbegin(), names.rend() - 1);

	struct Case {
		const char* what;
		std::vector<Notification> notifications;
		std::vector<std::string> want;
		size_t sounds;
	};
	const Case cases[] = {
	        {"a new item", {{"Alpha"}}, {"Alpha"}, 1},
	        {"two new items, the newest first", {{"Alpha"}, {"Beta"}}, {"Beta", "Alpha"}, 2},
	        {"the same name twice", {{"Alpha"}, {"Alpha"}}, {"Alpha"}, 1},
	        {"the label of a fixed item", {{"Configure"}}, {}, 0},
	        {"the label of the submenu", {{"Options"}}, {}, 0},
	        {"the label of the GoTo item", {{"GoTo Wendra.example"}}, {}, 0},
	        {"no name, then an empty one", {{nullptr}, {""}}, {""}, 1},
	        {"the 21st item pushes out the first", many, newestTwenty, 21},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		size_t played = beeps.Records().size();
		auto tray = OpenTray();
		for (const Notification& n : c.notifications)
			tray->Notify(n.name, "http://items.example/");
		std::vector<std::string> sounds = beeps.Records();
		sounds.erase(sounds.begin(), sounds.begin() + long(played));
		EXPECT_EQ(sounds, std::vector<std::string>(c.sounds, "Newsperch"));
		EXPECT_EQ(Blinks(*tray), c.sounds > 0) << "the news flag";
		MenuDescription menu = OpenMenu(*tray);
		EXPECT_EQ(Labels(menu.items, 2), c.want);
		EXPECT_LE(menu.items.size(), 22u);
	}
}

TEST_F(ReplicantMenuTest, CheckNowListsOneReplysRecordsInTheReplysOrder)
{
	auto tray = OpenTray();
	peer.SetReply(FeedReply(
	        {{"R1", "http://r.example/1"}, {"R2", "http://r.example/2"}, {"R3", "http://r.example/3"}}));
	OpenMenu(*tray, kCheckNow);
	ASSERT_TRUE(NoCheckRuns());
	EXPECT_EQ(peer.Connections(), 2u);
	EXPECT_EQ(beeps.Records().size(), 3u);
	EXPECT_EQ(NewsItems(*tray), (std::vector<std::string>{ItemName("R1"), ItemName("R2"), ItemName("R3")}));
}

TEST_F(ReplicantMenuTest, FeedLongerThanTheMenuIsAnnouncedOnce)
{
	std::vector<std::pair<std::string, std::string>> records;
	std::vector<std::string> listed;
	for (int i = 1; i <= 30; i++) {
		std::string name = "R" + std::to_string(i);
		records.emplace_back(name, "http://r.example/" + std::to_string(i));
		if (i <= 20)
			listed.push_back(ItemName(name));
	}
	peer.SetReply(FeedReply(records));
	auto tray = OpenTray();
	ASSERT_EQ(peer.Connections(), 1u);
	EXPECT_EQ(beeps.Records().size(), 30u);
	EXPECT_EQ(NewsItems(*tray), listed);

	// The same feed again: the ten records that left the menu are known, not news.
	tray->Send(BMessage(CHECK_NOW));
	ASSERT_TRUE(NoCheckRuns());
	ASSERT_EQ(peer.Connections(), 2u);
	EXPECT_EQ(beeps.Records().size(), 30u);
	EXPECT_FALSE(Blinks(*tray));
	EXPECT_EQ(NewsItems(*tray), listed);
}

TEST_F(ReplicantMenuTest, MouseButtons)
{
	struct Case {
		const char* what;
		uint32 buttons;
		bool opensMenu;
		bool checks;
	};
	const Case cases[] = {
	        {"primary", B_PRIMARY_MOUSE_BUTTON, false, false},
	        {"secondary", B_SECONDARY_MOUSE_BUTTON, true, false},
	        {"tertiary", B_TERTIARY_MOUSE_BUTTON, false, true},
	        {"primary and secondary", B_PRIMARY_MOUSE_BUTTON | B_SECONDARY_MOUSE_BUTTON, false, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		auto tray = OpenTray();
		tray->Notify("Alpha", "http://a.example/");
		size_t menusShown = menus.Shown().size();
		size_t connections = peer.Connections();

		tray->Click(c.buttons);
		ASSERT_TRUE(NoCheckRuns());
		EXPECT_EQ(menus.Shown().size(), menusShown + (c.opensMenu ? 1 : 0));
		EXPECT_EQ(peer.Connections(), connections + (c.checks ? 1 : 0));
		EXPECT_FALSE(Blinks(*tray)) << "every button clears the news";
	}
}

TEST_F(ReplicantMenuTest, ChosenItemsOpenTheirPageInTheBrowser)
{
	struct Case {
		const char* what;
		const char* itemUrl; // null: no news item
		MenuChoice choice;
		const char* wantUrl; // null: no launch
	};
	const Case cases[] = {
	        {"the GoTo item", nullptr, kGoTo, "http://www.wendra.example/"},
	        {"a news item", "http://a.example/item?id=7", kFirstNewsItem, "http://a.example/item?id=7"},
	        {"a news item over https", "https://a.example/", kFirstNewsItem, "https://a.example/"},
	        {"a file: URL", "file:///etc/passwd", kFirstNewsItem, nullptr},
	        {"a javascript: URL", "javascript:alert(1)", kFirstNewsItem, nullptr},
	        {"a text read as an option", "--new-window", kFirstNewsItem, nullptr},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		auto tray = OpenTray();
		if (c.itemUrl != nullptr)
			tray->Notify("Alpha", c.itemUrl);
		size_t launched = browser.Records().size();
		OpenMenu(*tray, c.choice);

		std::vector<BrowserLaunch> launches = browser.Records();
		if (c.wantUrl == nullptr) {
			EXPECT_EQ(launches.size(), launched);
			// Refused, and nothing else broke: the item is still there.
			EXPECT_EQ(NewsItems(*tray), std::vector<std::string>{"Alpha"});
			continue;
		}
		ASSERT_EQ(launches.size(), launched + 1);
		if (c.itemUrl != nullptr) {
			// The menu is not in radio mode: a chosen item is not marked.
			MenuDescription again = OpenMenu(*tray);
			ASSERT_GT(again.items.size(), 2u);
			EXPECT_FALSE(again.items[2].marked);
		}
		const BrowserLaunch& launch = launches.back();
		EXPECT_EQ(launch.url, c.wantUrl);
		EXPECT_EQ(launch.message.what, BROWSER_OPEN_URL);
		EXPECT_EQ(Strings(launch.message, "be:url"), std::vector<std::string>{c.wantUrl});
		// A news item's message is its notification's copy, with every field.
		EXPECT_EQ(Strings(launch.message, "name"),
		          c.itemUrl != nullptr ? std::vector<std::string>{"Alpha"} : std::vector<std::string>{});
	}
}

TEST_F(ReplicantMenuTest, ConfigureOpensAPreferencesWindowEachTime)
{
	const char* kTitle = "Newsperch Prefrences";
	WindowEvents events;
	auto tray = OpenTray();
	OpenMenu(*tray, kConfigure);
	ASSERT_TRUE(Eventually([&] { return ShownWindowsTitled(kTitle).size() == 1; }));
	OpenMenu(*tray, kConfigure);
	ASSERT_TRUE(Eventually([&] { return ShownWindowsTitled(kTitle).size() == 2; }));

	// Each window was handed a messenger to this view: closing them makes the view reload its
	// interval, now 1, so the very next pulse checks.
	settings.WriteSettings("[Newsperch]\nPollInterval=1\n");
	testing::internal::CaptureStdout();
	std::vector<InterfaceHost::window_id> windows;
	for (const InterfaceHost::WindowInfo& window : ShownWindowsTitled(kTitle)) {
		windows.push_back(window.id);
		EXPECT_EQ(InterfaceHost::PostCloseRequest(window.id), B_OK);
	}
	bool closed = true;
	for (InterfaceHost::window_id window : windows)
		closed = events.WaitFor(window, InterfaceHost::WindowEvent::Quit) && closed;
	tray->Sync();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Quit Requested\nQuit Requested\n");
	ASSERT_TRUE(closed);

	const size_t connections = peer.Connections();
	tray->Pulse();
	ASSERT_TRUE(NoCheckRuns());
	EXPECT_EQ(peer.Connections(), connections + 1) << "the view did not reload its interval";
}

TEST_F(ReplicantMenuTest, QuitAsksTheDeskbarToRemoveTheView)
{
	struct Case {
		const char* what;
		bool hostRuns;
	};
	const Case cases[] = {{"a host answers", true}, {"no host runs", false}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		DeskbarStandIn host;
		if (c.hostRuns) {
			ASSERT_EQ(host.Listen(B_OK), B_OK);
		}
		auto tray = OpenTray();
		OpenMenu(*tray, kQuit);
		if (c.hostRuns) {
			ASSERT_TRUE(host.WaitForRequests(1));
			std::vector<BMessage> requests = host.Requests();
			ASSERT_EQ(requests.size(), 1u);
			EXPECT_EQ(requests[0].what, uint32(BPrivate::kDeskbarRemoveItem));
			EXPECT_EQ(Strings(requests[0], "name"), std::vector<std::string>{"Newsperch View"});
		}
		// Until the host removes it, the view goes on as before.
		tray->Notify("Alpha", "http://a.example/");
		EXPECT_TRUE(Blinks(*tray));
		EXPECT_EQ(NewsItems(*tray), std::vector<std::string>{"Alpha"});
	}
}

} // namespace
