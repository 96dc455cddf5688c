// Typed values and data blocks.
#include "IniTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const std::string& text)
{
	return Bytes(text.begin(), text.end());
}

// Hands out the stored text itself, before any typed parsing, so a test can check the exact
// characters a write produced. A missing key gives "<missing>", which keeps it apart from a key
// whose text is empty.
std::string TextOf(const IniFile& document, const char* section, const char* key)
{
	const IniNode* node = document.FindKey(section, key);
	return node != nullptr ? node->str : "<missing>";
}

TEST(ReadStringTest, Allocating)
{
	IniFile document;
	document.WriteString("S", "k", "value");
	document.WriteString("S", "empty", "");
	// With a null default there is nothing to copy, so the result is null whether the key or its
	// whole section is missing.
	EXPECT_EQ(document.ReadString("S", "missing", nullptr), nullptr);
	EXPECT_EQ(document.ReadString("Missing", "k", nullptr), nullptr);

	const char* fallback = "fallback";
	char* copy = document.ReadString("S", "missing", fallback);
	ASSERT_NE(copy, nullptr);
	// The caller frees what it gets, so even the default has to come back as a fresh copy; freeing
	// the literal itself would be undefined.
	EXPECT_NE(copy, fallback);
	EXPECT_STREQ(copy, "fallback");
	std::free(copy);

	struct Case {
		const char* key;
		const char* expected;
	} cases[] = {{"k", "value"}, {"empty", ""}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.key);
		char* text = document.ReadString("S", c.key, "fallback");
		EXPECT_STREQ(text, c.expected);
		EXPECT_NE(text, TextOf(document, "S", c.key).c_str());
		std::free(text);
	}
}

TEST(ReadStringTest, IntoABuffer)
{
	IniFile document;
	document.WriteString("S", "long", "abcdef");
	document.WriteString("S", "short", "ab");
	// The buffer form fills exactly four bytes. "abcdef" is cut to "abcd" with no terminating
	// zero, and "ab" is followed by two zeros. Callers can therefore count on a terminator only
	// when the text is shorter than the size. A missing key without a default returns null and
	// writes nothing.
	struct Case {
		const char* key;
		const char* defaultText;
		bool returned;
		std::string buffer; // all six bytes afterwards; size 4 is passed
	} cases[] = {
	        {"long", nullptr, true, "abcd##"},
	        {"short", nullptr, true, std::string("ab\0\0##", 6)},
	        {"missing", "xyz", true, std::string("xyz\0##", 6)},
	        {"missing", nullptr, false, "######"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.key);
		char buffer[6];
		// The '#' filling shows which bytes the call wrote; the last two lie past the passed size
		// and must survive each case.
		std::memset(buffer, '#', sizeof buffer);
		char* result = document.ReadString("S", c.key, buffer, 4, c.defaultText);
		EXPECT_EQ(result, c.returned ? buffer : nullptr);
		EXPECT_EQ(std::string(buffer, sizeof buffer), c.buffer);
	}
}

TEST(TypedValuesTest, ParseLikeScanf)
{
	IniFile document;
	// Each text is stored under itself as the key, so the tables below name the text they parse
	// simply by naming the key.
	const char* texts[] = {"12abc", "abc", "", "-7", "  5", "2", "-1", "0", "true", "2.5e1x", "-2147483648"};
	for (const char* text : texts)
		document.WriteString("S", text, text);

	// A leading number is enough and what follows it is ignored: "12abc" reads as 12. Text with no
	// number at its start, the empty text included, falls back to 99 just as a missing key does.
	struct IntCase {
		const char* key;
		int32_t expected;
	} ints[] = {{"12abc", 12},
	            {"abc", 99},
	            {"", 99},
	            {"-7", -7},
	            {"  5", 5},
	            {"missing", 99},
	            {"-2147483648", INT32_MIN}};
	for (const IntCase& c : ints) {
		SCOPED_TRACE(c.key);
		EXPECT_EQ(document.ReadInt("S", c.key, 99), c.expected);
	}

	// Booleans are read as numbers, with anything but zero true. The word "true" is no number, so
	// it gives whichever default was passed; running each case with both defaults tells a parsed
	// value from a fallback.
	struct BoolCase {
		const char* key;
		bool fromTrue;
		bool fromFalse;
	} bools[] = {{"2", true, true},
	             {"-1", true, true},
	             {"0", false, false},
	             {"true", true, false},
	             {"missing", true, false}};
	for (const BoolCase& c : bools) {
		SCOPED_TRACE(c.key);
		EXPECT_EQ(document.ReadBool("S", c.key, true), c.fromTrue);
		EXPECT_EQ(document.ReadBool("S", c.key, false), c.fromFalse);
	}

	EXPECT_EQ(document.ReadFloat("S", "2.5e1x", 0.0f), 25.0f);
	EXPECT_EQ(document.ReadFloat("S", "-7", 0.0f), -7.0f);
	// A missing key reads its default through the default's own six-decimal text; a text that
	// does not parse gives the default unaltered.
	EXPECT_EQ(document.ReadFloat("S", "missing", 1.2345678f), 1.234568f);
	// Six decimals turn 0.0000001 into "0.000000", so the default itself comes back as zero.
	EXPECT_EQ(document.ReadFloat("S", "missing", 0.0000001f), 0.0f);
	EXPECT_EQ(document.ReadFloat("S", "abc", 1.2345678f), 1.2345678f);
}

TEST(TypedValuesTest, WrittenTexts)
{
	IniFile document;
	document.WriteFloat("S", "half", 2.5f);
	document.WriteFloat("S", "lowest", -FLT_MAX);
	document.WriteBool("S", "yes", true);
	document.WriteBool("S", "no", false);
	document.WriteInt("S", "min", INT32_MIN);
	EXPECT_EQ(TextOf(document, "S", "half"), "2.500000");
	// All digits are written, without an exponent: a sign, 39 digits, the point and six decimals
	// make 1 + 39 + 1 + 6 = 47 characters. A text buffer for floats must hold that many, and the
	// full digits let the value read back exactly below.
	EXPECT_EQ(TextOf(document, "S", "lowest").size(), 47u);
	EXPECT_EQ(TextOf(document, "S", "lowest").substr(0, 4), "-340");
	EXPECT_EQ(document.ReadFloat("S", "lowest", 0.0f), -FLT_MAX);
	EXPECT_EQ(TextOf(document, "S", "yes"), "1");
	EXPECT_EQ(TextOf(document, "S", "no"), "0");
	EXPECT_EQ(TextOf(document, "S", "min"), "-2147483648");
}

TEST(WritesTest, CreateWhatIsMissingAndKeepPlaces)
{
	IniFile document;
	document.WriteString("A", "first", "1");
	document.WriteString("A", "second", "2");
	// Writing null to a key that does not exist creates it with an empty text; on an existing key,
	// as further down, null leaves the old value "x" in place.
	document.WriteString("B", "nulled", nullptr);
	EXPECT_EQ(Describe(document), "[A];first=1;second=2;[B];nulled=");

	document.WriteString("B", "nulled", "x");
	document.WriteString("B", "nulled", nullptr);
	document.WriteInt("A", "first", 3);
	// An empty block still gets its eight-character length header, which is why C appears with
	// "aaaaaaaa" rather than an empty text.
	document.WriteData("C", "data", "", 0);
	EXPECT_EQ(Describe(document), "[A];first=3;second=2;[B];nulled=x;[C];data=aaaaaaaa");
	CheckTree(document.sections);
}

TEST(DataBlocksTest, TextsOfBlocks)
{
	// A text is an eight-character header holding the length, low byte first, then four characters
	// for every three bytes begun. For "abc" the length bytes 03 00 00 split into the six-bit
	// values 0, 48, 0, 0, giving "aWaa"; the body 61 62 63 splits into 24, 22, 9, 35, giving
	// "ywjJ". The last two cases reach the values 63 and 62, written '_' and '-'.
	struct Case {
		std::string bytes;
		const char* text;
	} cases[] = {
	        {"", "aaaaaaaa"},
	        {"a", "aqaaaaaayqaa"},
	        {"ab", "aGaaaaaaywia"},
	        {"abc", "aWaaaaaaywjJ"},
	        {"abcd", "baaaaaaaywjJzaaa"},
	        {"\xff\xff\xff", "aWaaaaaa____"},
	        {"\xfb\xef\xbe", "aWaaaaaa----"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		IniFile document;
		document.WriteString("S", "k", "old");
		document.WriteData("S", "k", c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
		EXPECT_EQ(TextOf(document, "S", "k"), c.text);
	}
}

TEST(DataBlocksTest, WorkedExampleReadsBack)
{
	IniFile document;
	document.WriteData("S", "k", "abc", 3);
	ASSERT_EQ(TextOf(document, "S", "k"), "aWaaaaaaywjJ");
	void* data = nullptr;
	EXPECT_EQ(document.ReadData("S", "k", &data), 3u);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(std::memcmp(data, "abc", 3), 0);
	std::free(data);
}

TEST(DataBlocksTest, EveryLengthRoundTrips)
{
	// Beyond the first few lengths, the body is coded several blocks at a time: each length up to
	// some of those must give the groups that the block operations give one block at a time.
	for (uint32_t n = 0; n <= 40; n++) {
		SCOPED_TRACE(n);
		Bytes bytes(n);
		for (uint32_t i = 0; i < n; i++)
			bytes[i] = static_cast<uint8_t>(0xa7 * (i + 1));
		IniFile document;
		document.WriteData("S", "k", bytes.data(), n);
		const std::string text = TextOf(document, "S", "k");
		// The body grows by whole groups: four bytes need two of them, so the text has 8 + 4 * 2 =
		// 16 characters.
		EXPECT_EQ(text.size(), 8 + 4 * ((n + 2) / 3));
		Bytes padded = bytes;
		// A last group that is not full is coded as if zeros followed the data, so the expected
		// groups are built from a zero-padded copy.
		padded.resize(3 * ((n + 2) / 3));
		// The second condition stops before a group the text does not hold, where substr could
		// throw instead of letting the size check above report the fault.
		for (size_t block = 0; 3 * block < padded.size() && text.size() >= 12 + 4 * block; block++) {
			char group[4];
			document.EncodeBlockToString(padded.data() + 3 * block, group);
			EXPECT_EQ(text.substr(8 + 4 * block, 4), std::string(group, 4)) << "block " << block;
		}

		void* data = nullptr;
		EXPECT_EQ(document.ReadData("S", "k", &data), n);
		if (n > 0) {
			EXPECT_EQ(Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n), bytes);
		}
		std::free(data);

		// Three spare bytes catch a decoder that writes the padding of the last group: for n = 4
		// the body decodes to six bytes, but only four may arrive.
		Bytes buffer(n + 3, 0x5a);
		EXPECT_EQ(document.ReadData("S", "k", buffer.data(), n + 3), n);
		EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), bytes);
		EXPECT_EQ(Bytes(buffer.begin() + n, buffer.end()), Bytes(3, 0x5a));
	}
}

TEST(DataBlocksTest, AllByteValuesSurviveStoreAndLoad)
{
	// 256 bytes make 85 full groups and one byte over, so the padded last group passes through the
	// file as well.
	Bytes bytes(256);
	for (int i = 0; i < 256; i++)
		bytes[i] = static_cast<uint8_t>(i);
	TemporaryFolder folder;
	const std::string path = folder.File("blocks.ini");
	IniFile document;
	document.WriteData("S", "k", bytes.data(), 256);
	ASSERT_TRUE(document.Store(path.c_str(), true));
	IniFile reloaded(path.c_str());
	Bytes back(256);
	EXPECT_EQ(reloaded.ReadData("S", "k", back.data(), 256), 256u);
	EXPECT_EQ(back, bytes);
}

TEST(DataBlocksTest, DecodingNeverRejects)
{
	struct Case {
		const char* name;
		const char* text;
		uint32_t size;  // of the caller's buffer
		Bytes expected; // bytes written
		bool allocates; // whether the allocating form hands out a buffer
	} cases[] = {
	        {"missing key", nullptr, 8, {}, false},
	        {"empty text", "", 8, {}, false},
	        {"three characters", "aWa", 8, {}, false},
	        {"seven characters", "aWaaaaa", 8, {}, true},
	        {"header claims more than the body holds", "baaaaaaaywjJ", 8, BytesOf("abc"), true},
	        {"buffer shorter than the block", "baaaaaaaywjJzaaa", 2, BytesOf("ab"), true},
	        {"buffer of one whole group", "baaaaaaaywjJzaaa", 3, BytesOf("abc"), true},
	        {"characters after the last group", "aWaaaaaaywjJzz*", 8, BytesOf("abc"), true},
	        {"outside the alphabet as '_'", "aWaaaaaaa***", 8, {0x03, 0xff, 0xff}, true},
	        {"zero buffer", "aWaaaaaaywjJ", 0, {}, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		IniFile document;
		if (c.text != nullptr)
			document.WriteString("S", "k", c.text);

		Bytes buffer(10, 0x5a);
		const uint32_t count = document.ReadData("S", "k", buffer.data(), c.size);
		ASSERT_EQ(count, c.expected.size());
		EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + count), c.expected);
		EXPECT_EQ(Bytes(buffer.begin() + count, buffer.end()), Bytes(10 - count, 0x5a));

		// The allocating form takes no size, so the results expected for the shorter buffers do
		// not apply to it.
		if (c.size < 8)
			continue;
		// Starting from a pointer that is not null proves that the call sets it to null when it
		// allocates nothing; left as it was, it would also reach free below.
		void* data = reinterpret_cast<void*>(1);
		const uint32_t allocated = document.ReadData("S", "k", &data);
		EXPECT_EQ(allocated, c.expected.size());
		EXPECT_EQ(data != nullptr, c.allocates);
		if (allocated > 0) {
			EXPECT_EQ(std::memcmp(data, c.expected.data(), allocated), 0);
		}
		std::free(data);
	}

	uint8_t block[3];
	IniFile document;
	// Each character outside the alphabet counts as 63. The six-bit values 0, 63, 63, 63 join to
	// 03 ff ff.
	document.DecodeBlockToBuffer("a\x01 =", block);
	EXPECT_EQ(Bytes(block, block + 3), (Bytes{0x03, 0xff, 0xff}));
}

} // namespace
