#include <mail_encoding.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& bytes)
{
	std::vector<char> out(4 * ((bytes.size() + 2) / 3) + 1, '\x7f');
	ssize_t length = encode_base64(out.data(), bytes.data(), static_cast<off_t>(bytes.size()));
	EXPECT_EQ(length, static_cast<ssize_t>(out.size()) - 1);
	EXPECT_EQ(out.back(), '\0') << "the text ends with a zero that fits the buffer exactly";
	return std::string(out.data(), length < 0 ? 0 : length);
}

ssize_t Decode(const std::string& text, std::string* bytes)
{
	std::vector<char> out(3 * (text.size() / 4) + 3);
	ssize_t length = decode_base64(out.data(), text.data(), static_cast<off_t>(text.size()));
	if (length >= 0)
		bytes->assign(out.data(), length);
	return length;
}

TEST(Base64Test, EncodesAndDecodesTheStandardVectors)
{
	struct Case {
		std::string bytes;
		std::string text;
	};
	const Case cases[] = {
	        {"", ""},
	        {"f", "Zg=="},
	        {"fo", "Zm8="},
	        {"foo", "Zm9v"},
	        {"foob", "Zm9vYg=="},
	        {"fooba", "Zm9vYmE="},
	        {"foobar", "Zm9vYmFy"},
	        // The two last letters of the alphabet and bytes above 0x7F.
	        {std::string("\xfb\xff\xbf", 3), "+/+/"},
	        {std::string("\0\0\0\0", 4), "AAAAAA=="},
	        {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(Encode(c.bytes), c.text);
		std::string decoded;
		EXPECT_EQ(Decode(c.text, &decoded), static_cast<ssize_t>(c.bytes.size()));
		EXPECT_EQ(decoded, c.bytes);
	}
}

TEST(Base64Test, LongInputIsOneLineWithoutBreaks)
{
	std::string bytes;
	for (int i = 0; i < 300; i++)
		bytes += static_cast<char>(i);
	std::string text = Encode(bytes);
	EXPECT_EQ(text.size(), 400u);
	EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
	std::string decoded;
	ASSERT_EQ(Decode(text, &decoded), 300);
	EXPECT_EQ(decoded, bytes);
}

// Long inputs are coded several groups at a time: every length around those steps comes back
// whole, and decoding writes nothing past the bytes it returns.
TEST(Base64Test, EveryLengthRoundTripsAndLeavesTheRestOfTheBuffer)
{
	for (size_t n = 0; n <= 40; n++) {
		SCOPED_TRACE(n);
		std::string bytes;
		for (size_t i = 0; i < n; i++)
			bytes += static_cast<char>(0xa7 * (i + 1));
		const std::string text = Encode(bytes);
		std::vector<char> out(3 * (text.size() / 4) + 3, '\x7f');
		ASSERT_EQ(decode_base64(out.data(), text.data(), static_cast<off_t>(text.size())),
		          static_cast<ssize_t>(n));
		EXPECT_EQ(std::string(out.data(), n), bytes);
		EXPECT_EQ(std::string(out.begin() + static_cast<ptrdiff_t>(n), out.end()),
		          std::string(out.size() - n, '\x7f'));
	}
}

TEST(Base64Test, RefusesBadArgumentsAndBadText)
{
	char out[16];
	EXPECT_EQ(encode_base64(nullptr, "abc", 3), B_BAD_VALUE);
	EXPECT_EQ(encode_base64(out, "abc", -1), B_BAD_VALUE);
	EXPECT_EQ(decode_base64(nullptr, "Zg==", 4), B_BAD_VALUE);

	const char* bad[] = {"Zg=a", "Z===", "Zm9v!A==", "Z"};
	for (const char* text : bad) {
		SCOPED_TRACE(text);
		std::string ignored;
		EXPECT_EQ(Decode(text, &ignored), B_BAD_DATA);
	}
}

// Whole groups are decoded a group at a time: a stray character or an early "=" must be found in
// every place of every group, not only in the last one.
TEST(Base64Test, FindsABadCharacterAnywhereInALongText)
{
	const std::string text = Encode("a text of thirty bytes to code");
	ASSERT_EQ(text.size(), 40u);
	for (size_t at = 0; at < text.size(); at++) {
		SCOPED_TRACE(at);
		for (char stray : {'!', '\x80', '\0'}) {
			std::string spoiled = text;
			spoiled[at] = stray;
			std::string ignored;
			EXPECT_EQ(Decode(spoiled, &ignored), B_BAD_DATA);
		}
		// Only in the last place does "=" leave well-formed text: filling after three characters.
		if (at + 1 < text.size()) {
			std::string early = text;
			early[at] = '=';
			std::string ignored;
			EXPECT_EQ(Decode(early, &ignored), B_BAD_DATA);
		}
	}
}

} // namespace
