// The remembered items' list file: its text out and back in, and when a host writes it.
#include <HostEvents.h>
#include <RememberedItems.h>
#include <Tray.h>

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using DeskbarHost::FormatItemList;
using DeskbarHost::ParseItemList;

namespace {

TEST(RememberedItemsTest, EveryFileComesBackFromTheListText)
{
	const std::vector<std::string> files = {
	        "/usr/bin/newsperch",
	        "/home/a b/.local/bin/newsperch",
	        "/odd/\"quoted\" \\ name\nwith a line end",
	        "/grüße/item",
	};
	std::string text = FormatItemList(files);
	EXPECT_EQ(text.substr(0, 26), "item \"/usr/bin/newsperch\"\n");
	std::vector<std::string> problems;
	EXPECT_EQ(ParseItemList(text, &problems), files);
	EXPECT_TRUE(problems.empty());
	EXPECT_TRUE(ParseItemList("", &problems).empty());
	EXPECT_TRUE(problems.empty());
}

TEST(RememberedItemsTest, LinesThatAreNoItemAreReportedAndTheRestKept)
{
	struct Case {
		const char* text;
		std::vector<std::string> files;
		std::vector<std::string> problems;
	} cases[] = {
	        {"item \"/a\"\n\n   \nitem \"/b\"", {"/a", "/b"}, {}},
	        {"item \"/a\nitem \"/b\"\n", {"/b"}, {"line 1: "}},
	        {"item /a\nitem \"relative\"\nitem \"\"\n", {}, {"line 1: ", "line 2: ", "line 3: "}},
	        {"\"item\" \"/a\"\nitems \"/a\"\nitem \"/a\" \"/b\"\nitem \"/c\"\n",
	         {"/c"},
	         {"line 1: ", "line 2: ", "line 3: "}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		std::vector<std::string> problems;
		EXPECT_EQ(ParseItemList(c.text, &problems), c.files);
		ASSERT_EQ(problems.size(), c.problems.size());
		for (size_t i = 0; i < problems.size(); i++)
			EXPECT_EQ(problems[i].rfind(c.problems[i], 0), 0u) << problems[i];
	}
}

// A request that the host serves before it has restored its items must not overwrite the list
// that the last host left: the restore reads it first, then writes what the tray shows.
TEST(RememberedItemsTest, NothingIsWrittenUntilTheListHasBeenRestored)
{
	struct Case {
		const char* what;
		bool listed;
		bool changedBefore;
		std::optional<std::string> afterRestore; // nothing: no list file
	} cases[] = {
	        {"a list, changed before the restore", true, true, ""},
	        {"a list, unchanged", true, false, ""},
	        {"no list, changed before the restore", false, true, ""},
	        {"no list, unchanged", false, false, std::nullopt},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		TemporaryFolder folder("remembered-items");
		const std::string path = folder.File("items");
		// An item whose file has gone: the restore drops it, so that the empty tray stays empty.
		const std::string list = FormatItemList({folder.File("gone")});
		if (c.listed)
			WriteFile(path, list);
		DeskbarHost::HostEvents events;
		DeskbarHost::Tray tray(events);
		DeskbarHost::RememberedItems items(path);

		if (c.changedBefore)
			items.Remember(tray);
		if (c.listed)
			EXPECT_EQ(ReadFile(path), list);
		else
			EXPECT_FALSE(std::filesystem::exists(path));

		items.Restore(tray);
		if (c.afterRestore)
			EXPECT_EQ(ReadFile(path), *c.afterRestore);
		else
			EXPECT_FALSE(std::filesystem::exists(path));

		// From then on every change is written.
		std::filesystem::remove(path);
		items.Remember(tray);
		EXPECT_EQ(ReadFile(path), "");
		EXPECT_TRUE(std::filesystem::exists(path));
	}
}

} // namespace
