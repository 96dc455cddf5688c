/*
 * Feeds WalkFeedReply whole replies and FeedItemFromRecord single records, and compares the names
 * and addresses that come out. The replies cover where a record begins and ends between "%%"
 * markers and the order of delivery; the records cover how lines become fields.
 */
#include "FeedReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the items in the order of the callbacks, which the wanted lists rely on.
std::vector<FeedItem> Walk(const std::string& reply)
{
	std::vector<FeedItem> items;
	WalkFeedReply(reply, [&](const FeedItem& item) { items.push_back(item); });
	return items;
}

// Makes line breaks and carriage returns visible, so failures and traces stay on one line.
std::string Show(const std::string& text)
{
	std::string shown;
	for (char c : text) {
		if (c == '\n')
			shown += "\\n";
		else if (c == '\r')
			shown += "\\r";
		else
			shown += c;
	}
	return shown;
}

const char kHeaders[] = "HTTP/1.1 200 OK\nContent-Type: text/plain\n\n";

TEST(FeedReplyTest, RecordsAreDeliveredFromTheEndOfTheReply)
{
	struct Case {
		const char* what;
		std::string reply;
		std::vector<FeedItem> want;
	};
	// The walk goes backwards, which settles the last row: in "h%%%" the marker is the pair at
	// positions 2 and 3, and the sign at 1 stays outside the record.
	const Case cases[] = {
	        {"headers, two records and a tail: the later record first, headers and tail never",
	         std::string(kHeaders) + "%%\nAlpha\n1.0\nhttp://a.example/\n%%\nBeta\n2.1\nhttp://b.example/\n"
	                                 "more\n%%\ntail\nx\ny\n",
	         {{"Beta - 2.1", "http://b.example/"}, {"Alpha - 1.0", "http://a.example/"}}},
	        {"a marker at position 0 never opens a record", "%%\nA\n1\nu\n%%\nB\n2\nv\n", {}},
	        {"a marker at position 0 before two records: only the later one",
	         "%%\nA\n1\nu\n%%\nB\n2\nv\n%%\n",
	         {{"B - 2", "v"}}},
	        {"carriage returns stay in the fields",
	         "HTTP/1.1 200 OK\r\n\r\n%%\r\nA\r\nB\r\nC\r\n%%\r\n",
	         {{"\rA\r - B\r", "C\r"}}},
	        {"the same record twice gives two items",
	         "h\n%%\nA\n1\nu\n%%\nA\n1\nu\n%%\n",
	         {{"A - 1", "u"}, {"A - 1", "u"}}},
	        {"a record cut off after the last marker is never an item",
	         "h\n%%\nA\n1\nu\n%%\nB\n2\nhttp://cut-off.exa",
	         {{"A - 1", "u"}}},
	        {"no marker", "HTTP/1.1 404 Not Found\n\nnothing here\n", {}},
	        {"a single marker", "h\n%%\nA\n1\nu\n", {}},
	        {"an empty reply", "", {}},
	        {"two markers side by side give an empty record", "h%%%%t", {{"", ""}}},
	        {"three percent signs: the marker is the last pair", "h%%%\nA\n1\nu\n%%", {{"A - 1", "u"}}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<FeedItem> got = Walk(c.reply);
		// The loop indexes both lists by the size of one, so unequal sizes must stop the test.
		ASSERT_EQ(got.size(), c.want.size());
		for (size_t i = 0; i < got.size(); i++) {
			SCOPED_TRACE(i);
			EXPECT_EQ(Show(got[i].name), Show(c.want[i].name));
			EXPECT_EQ(Show(got[i].url), Show(c.want[i].url));
		}
	}
}

TEST(FeedReplyTest, RecordsWithoutTheExpectedLines)
{
	struct Case {
		std::string record;
		FeedItem want;
	};
	// Text before the first line break joins the next line without a space, so "A\nB\nC\nD\n"
	// gives "AB - C" and "D". The dash appears once the second line is closed by a line break,
	// even if nothing follows.
	const Case cases[] = {
	        {"\nA\nB\nC\nignored\nlines\n", {"A - B", "C"}},
	        {"\nA\nB\nC", {"A - B", "C"}},
	        {"\nA\nB", {"A - B", ""}},
	        {"\nA\n", {"A - ", ""}},
	        {"\nA", {"A", ""}},
	        {"A\nB\nC\nD\n", {"AB - C", "D"}},
	        {"\n", {"", ""}},
	        {"", {"", ""}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(Show(c.record));
		FeedItem got = FeedItemFromRecord(c.record);
		EXPECT_EQ(got.name, c.want.name);
		EXPECT_EQ(got.url, c.want.url);
	}
}

} // namespace
