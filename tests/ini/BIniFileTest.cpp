/*
 * Checks how BIniFile keeps a BMessage as the text of a key. The first test writes messages of
 * many field types, inspects the encoded text, and reads them back both from memory and from a
 * stored and reloaded file. The second puts missing, damaged or foreign values under the key and
 * checks what each form of ReadMessage gives instead. Both compare messages by their flattened
 * bytes.
 */
#include <BIniFile.h>

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// BIniFile adds no state to IniFile: a data member that makes it larger stops the build here.
static_assert(std::is_base_of_v<IniFile, BIniFile> && sizeof(BIniFile) == sizeof(IniFile));

// Two messages are equal when they flatten to the same bytes: code, fields, values and order.
std::string Flat(const BMessage& message)
{
	std::string bytes(static_cast<size_t>(message.FlattenedSize()), '\0');
	EXPECT_EQ(message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
	return bytes;
}

// The marker for a missing key keeps it apart from a key whose text is empty.
std::string KeyText(const IniFile& file, const char* section, const char* key)
{
	const IniNode* node = file.FindKey(section, key);
	return node != nullptr ? node->str : "(missing)";
}

// The section must exist, because the result of FindSection is used without a check.
std::vector<std::string> KeyNames(const IniFile& file, const char* section)
{
	std::vector<std::string> names;
	for (const IniNode* key = file.FindSection(section)->children->head; key != nullptr; key = key->next)
		names.push_back(key->name);
	return names;
}

BMessage Sample()
{
	BMessage message('sMPL');
	message.AddString("name", "Newsperch");
	message.AddInt32("count", 42);
	return message;
}

class BIniFileTest : public testing::Test {
protected:
	void SetUp() override { ASSERT_FALSE(fFolder.Path().empty()); }

	TemporaryFolder fFolder{"bini-test"};
};

TEST_F(BIniFileTest, MessagesComeBackEqual)
{
	struct Case {
		const char* name;
		std::function<void(BMessage&)> build;
	} cases[] = {
	        {"empty", [](BMessage&) {}},
	        {"code only", [](BMessage& m) { m.what = 'mQRW'; }},
	        {"strings",
	         [](BMessage& m) {
		         m.AddString("name", "Recent item");
		         m.AddString("be:url", "http://www.wendra.example/item?id=7");
		         m.AddString("empty", "");
	         }},
	        {"integers and truth",
	         [](BMessage& m) {
		         m.AddInt32("int32", -123456);
		         m.AddInt64("int64", INT64_MIN);
		         m.AddUInt8("uint8", 255);
		         m.AddBool("bool", true);
	         }},
	        {"floating point",
	         [](BMessage& m) {
		         m.AddFloat("float", 1.25f);
		         m.AddDouble("double", -0.1);
	         }},
	        {"raw data",
	         [](BMessage& m) {
		         // The bytes include a NUL, a line end and the characters = and ;, which would
		         // upset the file's syntax if they were written unencoded.
		         const char bytes[] = {0, 1, 2, '=', ';', '\n', static_cast<char>(0xff)};
		         m.AddData("raw", B_RAW_TYPE, bytes, sizeof bytes);
	         }},
	        {"nested message",
	         [](BMessage& m) {
		         BMessage inner('innr');
		         inner.AddString("s", "inside");
		         BMessage middle('midl');
		         middle.AddMessage("inner", &inner);
		         m.AddMessage("middle", &middle);
		         m.AddInt32("after", 1);
	         }},
	        {"several values under one name",
	         [](BMessage& m) {
		         // The name list receives 0, 7, 14, 21 and 28, so a lost or reordered value
		         // changes the flattened bytes.
		         for (int32 i = 0; i < 5; i++)
			         m.AddInt32("list", i * 7);
		         m.AddString("words", "one");
		         m.AddString("words", "two");
	         }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		BMessage original('orig');
		c.build(original);
		const std::string want = Flat(original);

		BIniFile file;
		// The key k stands between two others, so a write that removed it and added it again at
		// the end would show in the order of the names.
		file.WriteString("S", "before", "1");
		file.WriteString("S", "k", "old text");
		file.WriteString("S", "after", "2");
		ASSERT_TRUE(file.WriteMessage("S", "k", original));
		// The existing key was replaced in place.
		EXPECT_EQ(KeyNames(file, "S"), (std::vector<std::string>{"before", "k", "after"}));

		// A data-block text whose header holds the flattened size.
		const std::string text = KeyText(file, "S", "k");
		const size_t size = want.size();
		// The header of 6 bytes takes 8 characters, and every started group of 3 data bytes takes
		// 4 more. For 7 bytes that is 8 + 4 * 3 = 20 characters.
		EXPECT_EQ(text.size(), 8 + 4 * ((size + 2) / 3));
		uint8_t header[6];
		// Each call turns 4 characters into 3 bytes, so two calls give the whole header. Its first
		// four bytes are the size with the lowest byte first: 300 would be 44, 1, 0, 0. The last
		// two are zero.
		file.DecodeBlockToBuffer(text.data(), header);
		file.DecodeBlockToBuffer(text.data() + 4, header + 3);
		EXPECT_EQ(header[0] | header[1] << 8 | header[2] << 16 | uint32_t(header[3]) << 24, size);
		EXPECT_EQ(header[4] | header[5], 0);

		const std::string path = fFolder.File("messages.ini");
		ASSERT_TRUE(file.Store(path.c_str(), false));
		BIniFile reloaded;
		ASSERT_TRUE(reloaded.Load(path.c_str(), false));

		for (const BIniFile* source : {&file, &reloaded}) {
			SCOPED_TRACE(source == &file ? "in memory" : "after Store and Load");
			// The target starts with the fields of Sample(), so any that survived the read would
			// make the comparison fail.
			BMessage filled(Sample());
			EXPECT_EQ(Flat(source->ReadMessage("S", "k", filled, Sample())), want);
			BMessage kept(Sample());
			EXPECT_EQ(Flat(source->ReadMessage("S", "k", kept)), want);
			std::unique_ptr<BMessage> made(source->ReadMessage("S", "k", nullptr));
			ASSERT_NE(made, nullptr);
			EXPECT_EQ(Flat(*made), want);
		}
	}
}

TEST_F(BIniFileTest, UnreadableValuesFallBack)
{
	BMessage sample = Sample();
	const std::string flat = Flat(sample);
	BIniFile scratch;
	scratch.WriteMessage("S", "k", sample);
	// The cut cases below shorten this valid text. Its header still states the full size, so the
	// reader has to notice that fewer bytes follow: 4 characters less is a whole group, 2 less
	// leaves half of one.
	const std::string good = KeyText(scratch, "S", "k");
	std::string lying = flat; // the message's own header claims 100 bytes more than follow
	uint32_t total = static_cast<uint32_t>(flat.size()) + 100;
	memcpy(lying.data() + 12, &total, 4);
	std::string badMagic = flat;
	badMagic[0] = 'X';

	struct Case {
		const char* name;
		std::function<void(BIniFile&)> store;
	} cases[] = {
	        {"missing section", [](BIniFile&) {}},
	        {"missing key", [](BIniFile& f) { f.WriteString("S", "other", "x"); }},
	        {"a number", [](BIniFile& f) { f.WriteInt("S", "k", 42); }},
	        {"empty text", [](BIniFile& f) { f.WriteString("S", "k", ""); }},
	        {"header only", [&](BIniFile& f) { f.WriteString("S", "k", good.substr(0, 8).c_str()); }},
	        {"cut by one group",
	         [&](BIniFile& f) { f.WriteString("S", "k", good.substr(0, good.size() - 4).c_str()); }},
	        {"cut by several groups",
	         [&](BIniFile& f) { f.WriteString("S", "k", good.substr(0, good.size() - 12).c_str()); }},
	        {"cut inside a group",
	         [&](BIniFile& f) { f.WriteString("S", "k", good.substr(0, good.size() - 2).c_str()); }},
	        {"bytes that are no message", [](BIniFile& f) { f.WriteData("S", "k", "hello, world", 12); }},
	        {"wrong magic", [&](BIniFile& f) { f.WriteData("S", "k", badMagic.data(), badMagic.size()); }},
	        {"message claims more than follows",
	         [&](BIniFile& f) { f.WriteData("S", "k", lying.data(), lying.size()); }},
	};
	// The fallback and the previous message both have a field d, with different texts, and only
	// the previous one has old. A merge of the two would therefore differ from either.
	BMessage fallback('dflt');
	fallback.AddString("d", "default");
	BMessage previous('prev');
	previous.AddInt32("old", 1);
	previous.AddString("d", "not the default");

	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		BIniFile file;
		c.store(file);

		// Assigned the default whole, not merged with what it held.
		BMessage message(previous);
		EXPECT_EQ(Flat(file.ReadMessage("S", "k", message, fallback)), Flat(fallback));
		// Without a default the caller's message must keep its own content, even where decoding
		// began and then failed.
		BMessage kept(previous);
		EXPECT_EQ(Flat(file.ReadMessage("S", "k", kept)), Flat(previous));
		// With a null default an unreadable value gives null; the unique_ptr frees the message
		// should one be returned after all.
		EXPECT_EQ(std::unique_ptr<BMessage>(file.ReadMessage("S", "k", nullptr)), nullptr);
		std::unique_ptr<BMessage> copy(file.ReadMessage("S", "k", &fallback));
		ASSERT_NE(copy, nullptr);
		// The caller owns and deletes the result, so it must be a new copy and not the default
		// itself, which here lives on the stack.
		EXPECT_NE(copy.get(), &fallback);
		EXPECT_EQ(Flat(*copy), Flat(fallback));
	}
}

} // namespace
