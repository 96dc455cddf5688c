// The remembered items' list file: its text out and back in.
#include <RememberedItems.h>

#include <gtest/gtest.h>

using DeskbarHost::FormatItemList;
using DeskbarHost::ParseItemList;

namespace {

TEST(RememberedItemsTest, EveryFileComesBackFromTheListText)
{
	// The third name holds a line end, which must be escaped in the text, because the list is read
	// line by line and a raw one would cut the item in two.
	const std::vector<std::string> files = {
	        "/usr/bin/newsperch",
	        "/home/a b/.local/bin/newsperch",
	        "/odd/\"quoted\" \\ name\nwith a line end",
	        "/grüße/item",
	};
	std::string text = FormatItemList(files);
	// 26 is 5 for the word and its blank, 20 for the quoted 18-character path, and 1 for the line
	// end.
	EXPECT_EQ(text.substr(0, 26), "item \"/usr/bin/newsperch\"\n");
	std::vector<std::string> problems;
	EXPECT_EQ(ParseItemList(text, &problems), files);
	EXPECT_TRUE(problems.empty());
	EXPECT_TRUE(ParseItemList("", &problems).empty());
	EXPECT_TRUE(problems.empty());
}

TEST(RememberedItemsTest, LinesThatAreNoItemAreReportedAndTheRestKept)
{
	// Blank lines are skipped without a problem, and the last line needs no line end. Refused are
	// an open quote, a bare, relative or empty path, a quoted or misspelt keyword, and a second
	// path.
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
		// rfind from position 0 tests for a prefix, so the line number is fixed but the wording
		// after it is free.
		for (size_t i = 0; i < problems.size(); i++)
			EXPECT_EQ(problems[i].rfind(c.problems[i], 0), 0u) << problems[i];
	}
}

} // namespace
