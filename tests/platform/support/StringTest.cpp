#include <String.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

struct EditCase {
	const char* label;
	const char* start;
	std::function<void(BString&)> edit;
	const char* want;
};

TEST(StringTest, EditsOfTheFeedWalk)
{
	const EditCase cases[] = {
	        {"remove inside", "a%%b", [](BString& s) { s.Remove(1, 2); }, "ab"},
	        {"remove runs past the end", "abcdef", [](BString& s) { s.Remove(4, 100); }, "abcd"},
	        {"remove from the end is nothing", "abc", [](BString& s) { s.Remove(3, 1); }, "abc"},
	        {"remove at a negative position", "abc", [](BString& s) { s.Remove(-1, 2); }, "abc"},
	        {"remove a negative length", "abc", [](BString& s) { s.Remove(0, -1); }, "abc"},
	        {"remove first", "x\ny\nz", [](BString& s) { s.RemoveFirst("\n"); }, "xy\nz"},
	        {"remove last", "x\ny\nz", [](BString& s) { s.RemoveLast("\n"); }, "x\nyz"},
	        {"remove all", "%%a%%b%%", [](BString& s) { s.RemoveAll("%%"); }, "ab"},
	        {"remove missing", "abc", [](BString& s) { s.RemoveFirst("z"); }, "abc"},
	        {"replace first with a longer text", "A\nB\nC", [](BString& s) { s.ReplaceFirst("\n", " - "); },
	         "A - B\nC"},
	        {"replace first missing", "ABC", [](BString& s) { s.ReplaceFirst("\n", " - "); }, "ABC"},
	        {"replace last", "a.b.c", [](BString& s) { s.ReplaceLast(".", "::"); }, "a.b::c"},
	        {"replace all does not rescan", "aa", [](BString& s) { s.ReplaceAll("a", "aa"); }, "aaaa"},
	        {"replace all from an offset", "a-a-a", [](BString& s) { s.ReplaceAll("a", "b", 1); }, "a-b-b"},
	        {"replace all with an empty pattern", "abc", [](BString& s) { s.ReplaceAll("", "x"); }, "abc"},
	        {"replace a character", "a-b-c", [](BString& s) { s.ReplaceAll('-', '+'); }, "a+b+c"},
	        {"insert inside", "ac", [](BString& s) { s.Insert("b", 1); }, "abc"},
	        {"insert at the end", "ab", [](BString& s) { s.Insert("c", 2); }, "abc"},
	        {"insert past the end", "ab", [](BString& s) { s.Insert("c", 3); }, "ab"},
	        {"insert null", "ab", [](BString& s) { s.Insert(static_cast<const char*>(nullptr), 1); }, "ab"},
	        {"truncate", "abcdef", [](BString& s) { s.Truncate(2); }, "ab"},
	        {"truncate longer", "ab", [](BString& s) { s.Truncate(5); }, "ab"},
	        {"truncate negative", "ab", [](BString& s) { s.Truncate(-3); }, ""},
	        {"append and prepend", "b", [](BString& s) { s.Append("c").Prepend("a") += "d"; }, "abcd"},
	        {"append a prefix", "x", [](BString& s) { s.Append("abc", 2); }, "xab"},
	        {"append itself", "ab", [](BString& s) { s.Append(s); }, "abab"},
	        {"numbers", "", [](BString& s) { s << "n=" << 42 << ',' << int64(-7) << ',' << 1.5; },
	         "n=42,-7,1.50"},
	        {"unsigned", "", [](BString& s) { s << uint32(4000000000u); }, "4000000000"},
	        {"set from itself", "abc", [](BString& s) { s.SetTo(s.String() + 1); }, "bc"},
	        {"set to a prefix", "", [](BString& s) { s.SetTo("abcdef", 3); }, "abc"},
	        {"set stops at a NUL", "", [](BString& s) { s.SetTo("ab\0cd", 5); }, "ab"},
	        {"assign null", "abc", [](BString& s) { s = static_cast<const char*>(nullptr); }, ""},
	        {"case", "MiXed", [](BString& s) { s.ToLower(); }, "mixed"},
	};
	for (const EditCase& c : cases) {
		SCOPED_TRACE(c.label);
		BString s(c.start);
		c.edit(s);
		EXPECT_STREQ(s.String(), c.want);
		EXPECT_EQ(s.Length(), static_cast<int32>(std::strlen(c.want)));
	}
}

TEST(StringTest, FindReturnsPositionsOrANegativeValue)
{
	struct Case {
		const char* text;
		const char* pattern;
		int32 offset; // -1: the form without an offset
		bool last;
		int32 want;
	};
	const Case cases[] = {
	        {"ab%%cd%%ef", "%%", -1, false, 2},
	        {"ab%%cd%%ef", "%%", -1, true, 6},
	        {"ab%%cd%%ef", "%%", 3, false, 6},
	        {"ab%%cd%%ef", "%%", 7, true, 2}, // the match at 6 does not end by 7
	        {"ab%%cd%%ef", "%%", 8, true, 6},
	        {"%%x", "%%", -1, true, 0},
	        {"abc", "z", -1, false, B_ERROR},
	        {"abc", "z", -1, true, B_ERROR},
	        {"abc", "", -1, false, B_ERROR},
	        {"abc", "c", 10, false, B_ERROR},
	        {"", "a", -1, true, B_ERROR},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.pattern + " / " + std::to_string(c.offset));
		BString s(c.text);
		int32 got;
		if (c.last)
			got = c.offset < 0 ? s.FindLast(c.pattern) : s.FindLast(c.pattern, c.offset);
		else
			got = c.offset < 0 ? s.FindFirst(c.pattern) : s.FindFirst(c.pattern, c.offset);
		EXPECT_EQ(got, c.want);
		EXPECT_LT(s.FindFirst(static_cast<const char*>(nullptr)), 0);
	}
	BString s("a\nb\n");
	EXPECT_EQ(s.FindFirst('\n'), 1);
	EXPECT_EQ(s.FindLast('\n'), 3);
	EXPECT_EQ(s.FindFirst('z'), B_ERROR);
}

TEST(StringTest, CopyAndMoveCutRanges)
{
	struct Case {
		int32 from;
		int32 length;
		const char* copied;
		const char* left; // after MoveInto
	};
	const Case cases[] = {
	        {0, 3, "abc", "def"},  {2, 2, "cd", "abef"},  {4, 100, "ef", "abcd"},
	        {0, -1, "", "abcdef"}, // FindFirst found nothing: a negative length copies nothing
	        {6, 1, "", "abcdef"},  {-2, 3, "", "abcdef"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.from) + "," + std::to_string(c.length));
		BString source("abcdef");
		BString into("old");
		source.CopyInto(into, c.from, c.length);
		EXPECT_STREQ(into.String(), c.copied);
		EXPECT_STREQ(source.String(), "abcdef");
		into = "old";
		source.MoveInto(into, c.from, c.length);
		EXPECT_STREQ(into.String(), c.copied);
		EXPECT_STREQ(source.String(), c.left);
	}
	BString self("abcdef");
	self.CopyInto(self, 1, 2);
	EXPECT_STREQ(self.String(), "bc");
	char buffer[4] = {'x', 'x', 'x', 'x'};
	BString("abcdef").CopyInto(buffer, 4, 3);
	EXPECT_EQ(std::string(buffer, 4), "efxx");
}

TEST(StringTest, CopiesAreIndependentAndCompareByBytes)
{
	char text[] = "volatile";
	BString s;
	s = text;
	text[0] = 'X';
	EXPECT_STREQ(s.String(), "volatile");

	BString copy(s);
	copy.Append("!");
	EXPECT_STREQ(s.String(), "volatile");
	BString moved(std::move(copy));
	EXPECT_STREQ(moved.String(), "volatile!");
	EXPECT_STREQ(copy.String(), ""); // never null, even after a move

	EXPECT_TRUE(BString("abc") == "abc");
	EXPECT_TRUE("abc" == BString("abc"));
	EXPECT_TRUE(BString("abc") < BString("abd"));
	EXPECT_TRUE(BString("B") < "a");
	EXPECT_EQ(BString("ABC").ICompare("abc"), 0);
	EXPECT_EQ(BString("abcx").Compare("abcy", 3), 0);
	EXPECT_EQ(BString("abc")[1], 'b');
	EXPECT_EQ(BString("abc")[3], '\0');
	EXPECT_EQ(BString("abc")[-1], '\0');
}

TEST(StringTest, LockedBufferTakesTheTextUpToItsEnd)
{
	BString s("ab");
	char* buffer = s.LockBuffer(10);
	ASSERT_NE(buffer, nullptr);
	EXPECT_EQ(std::string(buffer, 2), "ab");
	std::memcpy(buffer, "hello", 6);
	s.UnlockBuffer();
	EXPECT_STREQ(s.String(), "hello");
	EXPECT_EQ(s.Length(), 5);

	std::memcpy(s.LockBuffer(8), "abcdefgh", 8);
	s.UnlockBuffer(3);
	EXPECT_STREQ(s.String(), "abc");
}

} // namespace
