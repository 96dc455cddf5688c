/*
 * Checks BString by its text and its length. A table of edits runs first, each on a fresh string,
 * and then copies, moves and assignments are made between strings to see which of them change.
 * Null input is expected to act as empty text.
 */
#include <String.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace {

struct EditCase {
	const char* label;
	const char* start;
	std::function<void(BString&)> edit;
	const char* want;
};

TEST(StringTest, TextsAreBuiltAndSet)
{
	// The two "itself" cases pass a pointer into the string's own buffer, so an edit that frees or
	// overwrites that buffer before copying would read damaged text.
	const EditCase cases[] = {
	        {"a label with the site's name", "GoTo ", [](BString& s) { s << "Wendra.example"; },
	         "GoTo Wendra.example"},
	        {"a number in decimal", "", [](BString& s) { s << uint32(600); }, "600"},
	        {"the largest number", "", [](BString& s) { s << uint32(4000000000u); }, "4000000000"},
	        {"append null", "ab", [](BString& s) { s << static_cast<const char*>(nullptr); }, "ab"},
	        {"append itself", "ab", [](BString& s) { s << s.String(); }, "abab"},
	        {"set from itself", "abc", [](BString& s) { s.SetTo(s.String() + 1); }, "bc"},
	        {"set null", "abc", [](BString& s) { s.SetTo(nullptr); }, ""},
	        {"assign null", "abc", [](BString& s) { s = static_cast<const char*>(nullptr); }, ""},
	        {"assign a text", "abc", [](BString& s) { s = "server:8080"; }, "server:8080"},
	};
	for (const EditCase& c : cases) {
		SCOPED_TRACE(c.label);
		BString s(c.start);
		c.edit(s);
		EXPECT_STREQ(s.String(), c.want);
		EXPECT_EQ(s.Length(), static_cast<int32>(std::strlen(c.want)));
	}
	EXPECT_STREQ(BString(nullptr).String(), "");
	EXPECT_STREQ(BString().String(), "");
}

TEST(StringTest, CopiesAreIndependentAndMovedFromIsEmpty)
{
	// The array is changed after the assignment; a string that merely kept the pointer would then
	// read "Xolatile".
	char text[] = "volatile";
	BString s;
	s = text;
	text[0] = 'X';
	EXPECT_STREQ(s.String(), "volatile");

	BString copy(s);
	copy << "!";
	EXPECT_STREQ(s.String(), "volatile");
	BString moved(std::move(copy));
	EXPECT_STREQ(moved.String(), "volatile!");
	EXPECT_STREQ(copy.String(), ""); // never null, even after a move
	EXPECT_EQ(copy.Length(), 0);

	BString assigned("old");
	assigned = std::move(moved);
	EXPECT_STREQ(assigned.String(), "volatile!");
	EXPECT_STREQ(moved.String(), "");
	assigned = s;
	EXPECT_STREQ(assigned.String(), "volatile");
}

} // namespace
