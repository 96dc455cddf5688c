// The host's text forms: quoted fields out, command words in.
#include <HostText.h>

#include <gtest/gtest.h>

using DeskbarHost::Quote;
using DeskbarHost::SplitWords;
using DeskbarHost::Word;

namespace {

// Each text goes out through Quote and back in through SplitWords, so a change to one side's
// escapes fails here unless the other follows. Control characters take a short escape or \x with
// two hex digits, while the non-ASCII letters pass through as they are.
TEST(HostTextTest, QuotedFieldsSplitBackToTheirText)
{
	struct Case {
		std::string text;
		std::string quoted;
	};
	const Case cases[] = {
	        {"", "\"\""},
	        {"Newsperch View", "\"Newsperch View\""},
	        {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
	        {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
	        {std::string("\x01\x7f", 2), "\"\\x01\\x7f\""},
	        {"Grüße – ok", "\"Grüße – ok\""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.quoted);
		EXPECT_EQ(Quote(c.text), c.quoted);
		std::vector<Word> words;
		std::string error;
		ASSERT_TRUE(SplitWords("x " + c.quoted, &words, &error)) << error;
		// The bare x comes first, so the quoted field is words[1]; the size must be asserted
		// before that index is read.
		ASSERT_EQ(words.size(), 2u);
		EXPECT_EQ(words[1], (Word{c.text, true}));
	}
}

TEST(HostTextTest, LinesSplitIntoBareAndQuotedWords)
{
	struct Case {
		const char* line;
		std::vector<Word> want;
	};
	// A quote also parts words without a blank: "Port"8080 gives a quoted Port and a bare 8080,
	// and a"b" gives a bare a and a quoted b. The final \r counts as blank.
	const Case cases[] = {
	        {"", {}},
	        {"  \t ", {}},
	        {"click 1 2", {{"click", false}, {"1", false}, {"2", false}}},
	        {"menu \"2\"", {{"menu", false}, {"2", true}}},
	        {"type \"Port\"8080\r", {{"type", false}, {"Port", true}, {"8080", false}}},
	        {"a\"b\"", {{"a", false}, {"b", true}}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.line);
		std::vector<Word> words;
		std::string error;
		ASSERT_TRUE(SplitWords(c.line, &words, &error)) << error;
		EXPECT_EQ(words, c.want);
	}
}

TEST(HostTextTest, BrokenQuotesAreRefused)
{
	// In order: no closing quote, a closing quote that is itself escaped, an unknown escape, \x
	// with one digit, and \x with letters that are not hex.
	for (const char* line : {"menu \"Configure", "menu \"a\\\"", "x \"\\q\"", "x \"\\x4\"", "x \"\\xzz\""}) {
		SCOPED_TRACE(line);
		std::vector<Word> words;
		std::string error;
		EXPECT_FALSE(SplitWords(line, &words, &error));
		EXPECT_FALSE(error.empty());
	}
}

} // namespace
