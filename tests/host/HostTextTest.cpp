// The host's text forms: quoted fields out, command words in.
#include <HostText.h>
#include <Message.h>

#include <gtest/gtest.h>

using DeskbarHost::Quote;
using DeskbarHost::SplitWords;
using DeskbarHost::Word;

namespace {

TEST(HostTextTest, QuotedFieldsSplitBackToTheirText)
{
	struct Case {
		std::string text;
		std::string quoted;
	};
	// Quotes, backslashes and control bytes are escaped, the byte 0x01 as \x01, while the UTF-8
	// bytes of "Grüße" pass unchanged.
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
		// The bare x in front makes the quoted field the second word. Even the empty text must
		// come back as a word of its own, marked as quoted.
		ASSERT_TRUE(SplitWords("x " + c.quoted, &words, &error)) << error;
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
	// A quote ends a bare word and a closing quote ends a quoted one, with no space needed:
	// "Port"8080 gives two words. The trailing \r counts as white space.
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
	// In the second line the backslash escapes the last quote, so the word never closes. \x needs
	// two hex digits: \x4 has one, \xzz none.
	for (const char* line : {"menu \"Configure", "menu \"a\\\"", "x \"\\q\"", "x \"\\x4\"", "x \"\\xzz\""}) {
		SCOPED_TRACE(line);
		std::vector<Word> words;
		std::string error;
		EXPECT_FALSE(SplitWords(line, &words, &error));
		EXPECT_FALSE(error.empty());
	}
}

// How the host writes a launch's message: its code, then each field as a word.
TEST(HostTextTest, MessagesAreWrittenAsTheirCodeAndFields)
{
	EXPECT_EQ(DeskbarHost::FourCC('NPOP'), "NPOP");
	// Bytes that do not print become dots: 0x41 00 01 42 gives A, two dots and B.
	EXPECT_EQ(DeskbarHost::FourCC(0x41000142), "A..B");

	BMessage message('NPOP');
	EXPECT_EQ(DeskbarHost::DescribeFields(message), "");
	message.AddString("be:url", "http://a/\"b\"");
	message.AddString("be:url", "http://c/");
	message.AddInt32("count", -3);
	message.AddInt64("when", int64(1) << 40);
	message.AddBool("ok", true);
	message.AddFloat("size", 1.5f);
	// Each field brings its own leading space, and a name added twice is written twice, in order.
	// The float appears only as its type code.
	EXPECT_EQ(
	        DeskbarHost::DescribeFields(message),
	        " \"be:url\"=\"http://a/\\\"b\\\"\" \"be:url\"=\"http://c/\" \"count\"=-3 \"when\"=1099511627776"
	        " \"ok\"=true \"size\"='FLOT'");
}

TEST(HostTextTest, CharactersAreCountedAsTyped)
{
	// Characters are counted, not bytes: "Grüße" takes 7 bytes in UTF-8 but counts 5.
	EXPECT_EQ(DeskbarHost::CountCharacters(""), 0u);
	EXPECT_EQ(DeskbarHost::CountCharacters("600"), 3u);
	EXPECT_EQ(DeskbarHost::CountCharacters("Grüße"), 5u);
}

} // namespace
