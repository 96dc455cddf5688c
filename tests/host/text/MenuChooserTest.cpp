// How the host shows a pop-up menu and finds the entry that a command names.
#include <MenuChooser.h>

#include <gtest/gtest.h>

#include "MenuEntries.h"

#include <chrono>
#include <future>

using namespace DeskbarHost;
using InterfaceHost::MenuChoice;
using InterfaceHost::MenuDescription;
using InterfaceHost::MenuEntry;
using menu_test::Item;
using menu_test::Separator;

namespace {

// The replicant's menu with two news items, one of which repeats a label of the submenu.
MenuDescription TrayMenu()
{
	// Separators take up an index like other entries: "Quit" is 4 in the submenu, and "Tidewatch
	// 1.0 - Tides" is 2 in the menu.
	MenuEntry options = Item("Options");
	options.hasSubmenu = true;
	options.submenu = {Item("Configure"), Item("Check Now"), Item("GoTo Wendra.example"), Separator(),
	                   Item("Quit")};
	MenuDescription menu;
	menu.items = {options, Separator(), Item("Tidewatch 1.0 - Tides"), Item("Say \"Quit\"")};
	return menu;
}

TEST(MenuChooserTest, TheMenuAsOneLine)
{
	// A submenu stands in braces after its label, a separator is a bare dash, and quotes within a
	// label are escaped.
	EXPECT_EQ(DescribeMenu(TrayMenu()),
	          "\"Options\" { \"Configure\" \"Check Now\" \"GoTo Wendra.example\" - \"Quit\" } - "
	          "\"Tidewatch 1.0 - Tides\" \"Say \\\"Quit\\\"\"");
	// The braces come from hasSubmenu, even with no entries to put in them.
	MenuEntry empty = Item("Empty");
	empty.hasSubmenu = true;
	MenuDescription menu;
	menu.items = {empty};
	EXPECT_EQ(DescribeMenu(menu), "\"Empty\" { }");
}

TEST(MenuChooserTest, ChoicesNameThePathOfAnEntry)
{
	struct Case {
		MenuPick pick;
		bool found;
		MenuChoice want;
	};
	// A label has to match whole, so "Tidewatch" alone finds nothing. Index 4 is one past the last
	// entry. Picking nothing counts as found, with an empty path.
	const Case cases[] = {
	        {{MenuPick::Kind::Label, "Configure", -1}, true, {0, 0}},
	        {{MenuPick::Kind::Label, "Quit", -1}, true, {0, 4}},
	        {{MenuPick::Kind::Label, "Options", -1}, true, {0}},
	        {{MenuPick::Kind::Label, "Tidewatch 1.0 - Tides", -1}, true, {2}},
	        {{MenuPick::Kind::Label, "Tidewatch", -1}, false, {}},
	        {{MenuPick::Kind::Label, "", -1}, false, {}},
	        {{MenuPick::Kind::Index, "", 2}, true, {2}},
	        {{MenuPick::Kind::Index, "", 0}, true, {0}},
	        {{MenuPick::Kind::Index, "", 1}, false, {}}, // a separator
	        {{MenuPick::Kind::Index, "", 4}, false, {}},
	        {{MenuPick::Kind::None, "", -1}, true, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.pick.label + "/" + std::to_string(c.pick.index));
		// Starts with a path that no case wants, so a choice left untouched on failure would show.
		MenuChoice choice = {9};
		std::string error;
		EXPECT_EQ(ResolveChoice(c.pick, TrayMenu(), &choice, &error), c.found);
		EXPECT_EQ(choice, c.want);
		// An error text is given exactly when nothing was found.
		EXPECT_EQ(error.empty(), c.found);
	}
}

TEST(MenuChooserTest, AChoiceMayComeBeforeOrWhileTheMenuIsOpen)
{
	MenuChooser chooser;
	// Queued before anyone waits, the pick must be kept for the next call.
	chooser.Queue({MenuPick::Kind::Index, "", 2});
	EXPECT_EQ(chooser.Next().index, 2);

	std::future<MenuPick> waiting = std::async(std::launch::async, [&] { return chooser.Next(); });
	// With the first pick used up, Next has to block; the short timeout is the expected result
	// here.
	EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
	chooser.Queue({MenuPick::Kind::Label, "Quit", -1});
	ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(waiting.get().label, "Quit");

	// A host that stops closes the open menu, and every later one, without a choice.
	waiting = std::async(std::launch::async, [&] { return chooser.Next(); });
	// May run before or after the other thread gets into Next; the answer must be None both ways.
	chooser.Shutdown();
	ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(waiting.get().kind, MenuPick::Kind::None);
	// A pick queued after the shutdown must not be handed out.
	chooser.Queue({MenuPick::Kind::Index, "", 2});
	EXPECT_EQ(chooser.Next().kind, MenuPick::Kind::None);
}

} // namespace
