// The replicant's menu as the panel gets it: ids that stay with their entries while news items
// come in around them, the properties of each kind of entry, and what changed between two
// snapshots.
#include "MenuLayout.h"

#include <gtest/gtest.h>

#include "MenuEntries.h"

using namespace DeskbarHost;
using InterfaceHost::MenuDescription;
using InterfaceHost::MenuEntry;
using menu_test::Item;
using menu_test::Separator;

namespace {

// The replicant's menu with its news items, newest first.
MenuDescription TrayMenu(std::vector<const char*> news)
{
	MenuEntry options = Item("Options");
	options.hasSubmenu = true;
	options.submenu = {Item("Configure"), Item("Check Now"), Item("GoTo Wendra.example"), Separator(),
	                   Item("Quit")};
	MenuDescription menu;
	menu.items = {options, Separator()};
	for (const char* label : news)
		menu.items.push_back(Item(label));
	return menu;
}

int32 IdOf(const MenuNode& root, const std::string& label)
{
	for (const MenuNode& child : root.children) {
		if (child.label == label)
			return child.id;
		if (int32 id = IdOf(child, label); id >= 0)
			return id;
	}
	return -1;
}

TEST(MenuLayoutTest, IdsStayWithTheirEntriesAsNewsComesIn)
{
	MenuIds ids;
	MenuNode before = ids.Build(TrayMenu({"Older 1.0"}));
	MenuNode after = ids.Build(TrayMenu({"Newer 2.0", "Older 1.0"}));
	for (const char* label : {"Options", "Configure", "Quit", "Older 1.0"}) {
		SCOPED_TRACE(label);
		EXPECT_EQ(IdOf(after, label), IdOf(before, label));
		EXPECT_EQ(FindNode(after, IdOf(after, label))->label, label);
	}
	// Both separators keep theirs too: the one in the submenu and the one under it.
	EXPECT_EQ(after.children[1].id, before.children[1].id);
	EXPECT_EQ(after.children[0].children[3].id, before.children[0].children[3].id);

	int32 newer = IdOf(after, "Newer 2.0");
	EXPECT_GT(newer, 0);
	std::set<int32> seen;
	std::function<void(const MenuNode&)> collect = [&](const MenuNode& node) {
		EXPECT_TRUE(seen.insert(node.id).second) << "id " << node.id << " twice";
		for (const MenuNode& child : node.children)
			collect(child);
	};
	collect(after);

	// An entry that left the menu takes its id along: it is not given to the next one.
	int32 older = IdOf(after, "Older 1.0");
	MenuNode later = ids.Build(TrayMenu({"Newest 3.0", "Newer 2.0"}));
	EXPECT_EQ(FindNode(later, older), nullptr);
	EXPECT_NE(IdOf(later, "Newest 3.0"), older);
	EXPECT_EQ(IdOf(later, "Newer 2.0"), newer);
	EXPECT_FALSE(SameShape(before, after));
}

TEST(MenuLayoutTest, EachKindOfEntryHasItsProperties)
{
	MenuDescription menu = TrayMenu({"Snow_drift 1.0"});
	MenuEntry marked = Item("Marked");
	marked.marked = true;
	MenuEntry disabled = Item("Disabled");
	disabled.enabled = false;
	menu.items.push_back(marked);
	menu.items.push_back(disabled);
	MenuIds ids;
	MenuNode root = ids.Build(menu);

	EXPECT_EQ(root.id, 0);
	EXPECT_EQ(root.properties.at("children-display"), MenuValue(std::string("submenu")));
	struct Case {
		size_t index;
		MenuProperties want;
		bool choosable;
	};
	const Case cases[] = {
	        {0,
	         {{"label", std::string("Options")},
	          {"children-display", std::string("submenu")},
	          {"enabled", true},
	          {"visible", true}},
	         false},
	        {1, {{"type", std::string("separator")}, {"enabled", true}, {"visible", true}}, false},
	        // Shells take "_" for a mnemonic's mark.
	        {2, {{"label", std::string("Snow__drift 1.0")}, {"enabled", true}, {"visible", true}}, true},
	        {3,
	         {{"label", std::string("Marked")},
	          {"toggle-type", std::string("checkmark")},
	          {"toggle-state", int32(1)},
	          {"enabled", true},
	          {"visible", true}},
	         true},
	        {4, {{"label", std::string("Disabled")}, {"enabled", false}, {"visible", true}}, false},
	};
	ASSERT_EQ(root.children.size(), 5u);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.index);
		EXPECT_EQ(root.children[c.index].properties, c.want);
		EXPECT_EQ(root.children[c.index].choosable, c.choosable);
		// A panel that asks for a property by name gets it only when it is listed.
		for (const auto& [name, value] : c.want)
			EXPECT_EQ(MenuPropertyNames().count(name), 1u) << name;
	}
	EXPECT_EQ(root.children[2].label, "Snow_drift 1.0");
	EXPECT_EQ(root.children[0].children.size(), 5u);
}

TEST(MenuLayoutTest, ChangedPropertiesOfTheSameShape)
{
	MenuDescription menu = TrayMenu({"Item"});
	MenuIds ids;
	MenuNode before = ids.Build(menu);
	menu.items[2].marked = true;
	menu.items[0].submenu[1].enabled = false;
	MenuNode after = ids.Build(menu);
	ASSERT_TRUE(SameShape(before, after));

	PropertyChanges changes = DiffProperties(before, after);
	ASSERT_EQ(changes.updated.size(), 2u);
	EXPECT_EQ(changes.updated[0].first, IdOf(after, "Check Now"));
	EXPECT_EQ(changes.updated[0].second, (MenuProperties{{"enabled", false}}));
	EXPECT_EQ(changes.updated[1].first, IdOf(after, "Item"));
	EXPECT_EQ(changes.updated[1].second,
	          (MenuProperties{{"toggle-state", int32(1)}, {"toggle-type", std::string("checkmark")}}));
	EXPECT_TRUE(changes.removed.empty());

	PropertyChanges back = DiffProperties(after, before);
	ASSERT_EQ(back.removed.size(), 1u);
	EXPECT_EQ(back.removed[0].second, (std::vector<std::string>{"toggle-state", "toggle-type"}));
	EXPECT_TRUE(DiffProperties(before, before).Empty());
}

} // namespace
