/*
 * Checks that a message keeps its content when flattened to bytes and read back, and that
 * unacceptable bytes are turned away without harm to the target. EveryKind supplies a message of
 * varied fields and Flat turns a message into a string, so whole messages can be compared byte for
 * byte. Bytes builds input by hand, both to pin the layout and to form messages that the message
 * class itself would not write. The tests of rejected input unflatten into the Bystander message
 * and compare it before and after, in memory and through a stream.
 */
#include <DataIO.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The buffer is exactly FlattenedSize() bytes, so a size reported too small makes Flatten fail
// here. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::string Flat(const BMessage& message)
{
	std::string bytes(static_cast<size_t>(message.FlattenedSize()), '\0');
	EXPECT_EQ(message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
	return bytes;
}

// Little-endian byte builder for hand-made flattened messages.
struct Bytes {
	// Holds the bytes as appended, with the header's total size still 0. Tests read it directly
	// for field fragments and for headers whose total size is wrong on purpose.
	std::string data;

	Bytes& U8(uint8 v)
	{
		data.push_back(static_cast<char>(v));
		return *this;
	}
	// Low byte first, and U32 likewise sends its low half first: 0x01020304 becomes 04 03 02 01.
	Bytes& U16(uint16 v) { return U8(v & 0xFF).U8(v >> 8); }
	Bytes& U32(uint32 v) { return U16(v & 0xFFFF).U16(v >> 16); }
	Bytes& Raw(const std::string& s)
	{
		data += s;
		return *this;
	}
	// A header whose total size is patched by Done().
	Bytes& Header(uint32 what, uint32 fieldCount)
	{
		// The parts take 4 + 2 + 2 + 4 bytes before the total size, which therefore sits at offset
		// 12. The field count follows at 16, and the header ends at 20.
		return Raw("NPMF").U16(1).U16(0).U32(what).U32(0).U32(fieldCount);
	}
	// The length is a single byte, so a name over 255 bytes would get a wrong length.
	Bytes& Name(const std::string& name) { return U8(static_cast<uint8>(name.size())).Raw(name); }
	std::string Done()
	{
		// Patches a copy, so the builder itself stays unpatched. Header() must have come first,
		// because bytes 12 to 15 are overwritten whatever they hold.
		std::string out = data;
		uint32 total = static_cast<uint32>(out.size());
		for (int i = 0; i < 4; i++)
			out[12 + i] = static_cast<char>(total >> (8 * i));
		return out;
	}
};

// The values are picked to expose a wrong width or sign: 200 does not fit an int8, 60000 does not
// fit an int16, and -70000 needs more than 16 bits. Repeated names give fields with several
// values, and the nested messages include one inside another and an empty one.
BMessage EveryKind()
{
	BMessage m('all ');
	m.AddString("string", "text");
	m.AddString("string", "");
	// The size of 11 counts the ten characters and the closing NUL.
	m.AddData("mime", B_MIME_STRING_TYPE, "text/plain", 11);
	m.AddBool("bool", true);
	m.AddBool("bool", false);
	m.AddInt8("int8", -1);
	m.AddUInt8("uint8", 200);
	m.AddInt16("int16", -300);
	m.AddUInt16("uint16", 60000);
	m.AddInt32("int32", -70000);
	m.AddUInt32("uint32", 4000000000u);
	m.AddInt64("int64", -(1LL << 50));
	m.AddUInt64("uint64", ~0ULL);
	m.AddFloat("float", 3.5f);
	m.AddDouble("double", -1e300);
	m.AddPointer("pointer", reinterpret_cast<void*>(0x1234567890ULL));
	const float point[2] = {1.5f, -2.0f};
	m.AddData("point", B_POINT_TYPE, point, sizeof(point));
	const float rect[4] = {0, 0, 15, 15};
	m.AddData("rect", B_RECT_TYPE, rect, sizeof(rect));
	// The last argument chooses the layout: true stores one size for the whole field, false stores
	// a size with each value. That is why the next field can mix values of 1, 4 and 0 bytes.
	m.AddData("fixed raw", B_RAW_TYPE, "abc", 3, true);
	m.AddData("fixed raw", B_RAW_TYPE, "def", 3, true);
	m.AddData("own-size raw", B_RAW_TYPE, "a", 1, false);
	m.AddData("own-size raw", B_RAW_TYPE, "\0\0bc", 4, false);
	m.AddData("own-size raw", B_RAW_TYPE, "", 0, false);
	BMessage deepest('deep');
	deepest.AddString("where", "bottom");
	BMessage middle('midl');
	middle.AddMessage("deeper", &deepest);
	m.AddMessage("nested", &middle);
	BMessage empty;
	m.AddMessage("nested", &empty);
	return m;
}

TEST(FlattenTest, EveryKindOfFieldSurvivesEachFormOfUnflatten)
{
	BMessage original = EveryKind();
	std::string flat = Flat(original);
	ASSERT_EQ(static_cast<ssize_t>(flat.size()), original.FlattenedSize());

	BMessage fromSized;
	ASSERT_EQ(fromSized.Unflatten(flat.data(), static_cast<ssize_t>(flat.size())), B_OK);
	BMessage fromUnsized;
	// Without a length argument, the message's extent can come only from the total size in its
	// header.
	ASSERT_EQ(fromUnsized.Unflatten(flat.data()), B_OK);
	BMessage fromStream;
	// The cast to const void* picks the read-only constructor of BMemoryIO; a plain char* would
	// pick the writable one.
	BMemoryIO stream(static_cast<const void*>(flat.data()), flat.size());
	ASSERT_EQ(fromStream.Unflatten(&stream), B_OK);

	for (const BMessage* copy : {&fromSized, &fromUnsized, &fromStream}) {
		EXPECT_EQ(copy->what, 'all ');
		// Flattening the copy again compares all fields at once; the lookups below check that the
		// values can also be reached one by one.
		EXPECT_EQ(Flat(*copy), flat);
		const char* text = nullptr;
		EXPECT_EQ(copy->FindString("string", 1, &text), B_OK);
		EXPECT_STREQ(text, "");
		uint64 u64 = 0;
		EXPECT_EQ(copy->FindUInt64("uint64", &u64), B_OK);
		EXPECT_EQ(u64, ~0ULL);
		double d = 0;
		EXPECT_EQ(copy->FindDouble("double", &d), B_OK);
		EXPECT_EQ(d, -1e300);
		void* pointer = nullptr;
		EXPECT_EQ(copy->FindPointer("pointer", &pointer), B_OK);
		EXPECT_EQ(pointer, reinterpret_cast<void*>(0x1234567890ULL));
		const void* raw = nullptr;
		ssize_t size = 0;
		EXPECT_EQ(copy->FindData("own-size raw", B_RAW_TYPE, 1, &raw, &size), B_OK);
		// The value starts with NUL bytes, so both strings are built with an explicit length.
		EXPECT_EQ(std::string(static_cast<const char*>(raw), size), std::string("\0\0bc", 4));
		EXPECT_EQ(copy->FindData("own-size raw", B_RAW_TYPE, 2, &raw, &size), B_OK);
		EXPECT_EQ(size, 0);

		BMessage middle, deepest;
		ASSERT_EQ(copy->FindMessage("nested", &middle), B_OK);
		ASSERT_EQ(middle.FindMessage("deeper", &deepest), B_OK);
		EXPECT_EQ(deepest.what, 'deep');
		EXPECT_EQ(deepest.FindString("where", &text), B_OK);
		EXPECT_STREQ(text, "bottom");
		// Starts with a code and a field of its own, so the checks below fail if FindMessage
		// merges into its target instead of replacing the content.
		BMessage empty('full');
		empty.AddInt32("stale", 1);
		ASSERT_EQ(copy->FindMessage("nested", 1, &empty), B_OK);
		EXPECT_TRUE(empty.IsEmpty());
		EXPECT_EQ(empty.what, 0u);
	}
}

TEST(FlattenTest, TheFormatIsTheDocumentedOne)
{
	BMessage m('abcd');
	m.AddInt32("n", 0x01020304);
	m.AddString("s", "hi");
	// After the 20-byte header, a field is its type, layout, name and value count. Layout 1 then
	// has one size for the field, layout 0 a size before each value. Here the fields take 19 and
	// 18 bytes, so Done() writes a total of 57.
	std::string want = Bytes().Header('abcd', 2)
	                           .U32(B_INT32_TYPE)
	                           .U8(1)
	                           .Name("n")
	                           .U32(1)
	                           .U32(4)
	                           .U32(0x01020304)
	                           .U32(B_STRING_TYPE)
	                           .U8(0)
	                           .Name("s")
	                           .U32(1)
	                           .U32(3)
	                           .Raw(std::string("hi\0", 3))
	                           .Done();
	EXPECT_EQ(Flat(m), want);

	BMessage empty('none');
	EXPECT_EQ(empty.FlattenedSize(), 20);
	EXPECT_EQ(Flat(empty), Bytes().Header('none', 0).Done());
}

TEST(FlattenTest, FlattenRefusesAShortBufferAndWritesToStreams)
{
	BMessage m = EveryKind();
	// One byte too short. The 'x' filling shows that Flatten refuses before it writes, not after a
	// partial copy.
	std::string buffer(static_cast<size_t>(m.FlattenedSize()) - 1, 'x');
	EXPECT_EQ(m.Flatten(buffer.data(), static_cast<ssize_t>(buffer.size())), B_BAD_VALUE);
	EXPECT_EQ(buffer, std::string(buffer.size(), 'x'));

	// The 8 spare bytes make sure that the count written is the message's size and not the
	// stream's.
	std::string out(static_cast<size_t>(m.FlattenedSize()) + 8, '\0');
	BMemoryIO stream(static_cast<void*>(out.data()), out.size());
	ssize_t written = 0;
	EXPECT_EQ(m.Flatten(&stream, &written), B_OK);
	EXPECT_EQ(written, m.FlattenedSize());
	EXPECT_EQ(out.substr(0, static_cast<size_t>(written)), Flat(m));
}

// Fills the target with known content, so that a failed Unflatten can be seen to leave it.
BMessage Bystander()
{
	BMessage m('keep');
	m.AddString("kept", "yes");
	return m;
}

TEST(FlattenTest, EveryTruncationIsRejectedAndChangesNothing)
{
	std::string flat = Flat(EveryKind());
	const std::string before = Flat(Bystander());
	// The header keeps announcing the full size, so each cut, from 0 bytes to one short of the
	// end, contradicts it or ends inside the header.
	for (size_t length = 0; length < flat.size(); length++) {
		SCOPED_TRACE(length);
		std::string cut = flat.substr(0, length);
		BMessage target = Bystander();
		EXPECT_LT(target.Unflatten(cut.data(), static_cast<ssize_t>(cut.size())), B_OK);
		EXPECT_EQ(Flat(target), before);
		BMemoryIO stream(static_cast<const void*>(cut.data()), cut.size());
		EXPECT_LT(target.Unflatten(&stream), B_OK);
		EXPECT_EQ(Flat(target), before);
	}
}

TEST(FlattenTest, MalformedInputIsRejectedWithAnErrorAndChangesNothing)
{
	// Builds the start of a field only; each case appends the value count, sizes and data, so that
	// it can spoil just one of them.
	auto field = [](type_code type, uint8 layout, const std::string& name) {
		return Bytes().U32(type).U8(layout).Name(name);
	};
	struct Case {
		const char* label;
		std::string bytes;
		status_t want;
	};
	// A wrong magic or version means the input is no message at all, and an unknown or wildcard
	// type has its own error; the other cases are bad data. The first five cases use the raw data
	// because Done() would replace the total size they test, such as 19, one less than the header
	// needs. The later ones call Done(), so the total is right and the fault lies in the fields. A
	// count of 0xFFFFFFFF times 4 bytes no longer fits in 32 bits.
	const Case cases[] = {
	        {"wrong magic", Bytes().Raw("NPMX").U16(1).U16(0).U32(0).U32(20).U32(0).data, B_NOT_A_MESSAGE},
	        {"other version", Bytes().Raw("NPMF").U16(2).U16(0).U32(0).U32(20).U32(0).data, B_NOT_A_MESSAGE},
	        {"reserved flags set", Bytes().Raw("NPMF").U16(1).U16(1).U32(0).U32(20).U32(0).data, B_BAD_DATA},
	        {"total size too small", Bytes().Raw("NPMF").U16(1).U16(0).U32(0).U32(19).U32(0).data,
	         B_BAD_DATA},
	        {"total size beyond the input",
	         Bytes().Raw("NPMF").U16(1).U16(0).U32(0).U32(0xFFFFFFFF).U32(0).data, B_BAD_DATA},
	        {"more fields announced than present", Bytes().Header(0, 1).Done(), B_BAD_DATA},
	        {"fewer fields announced than present",
	         Bytes().Header(0, 0).Raw(field(B_INT32_TYPE, 1, "n").U32(1).U32(4).U32(7).data).Done(),
	         B_BAD_DATA},
	        {"unknown type", Bytes().Header(0, 1).Raw(field('zzzz', 0, "x").U32(1).U32(1).U8(0).data).Done(),
	         B_BAD_TYPE},
	        {"wildcard type",
	         Bytes().Header(0, 1).Raw(field(B_ANY_TYPE, 0, "x").U32(1).U32(1).U8(0).data).Done(), B_BAD_TYPE},
	        {"empty name",
	         Bytes().Header(0, 1).Raw(field(B_INT32_TYPE, 1, "").U32(1).U32(4).U32(7).data).Done(),
	         B_BAD_DATA},
	        {"NUL in a name",
	         Bytes().Header(0, 1)
	                 .Raw(field(B_INT32_TYPE, 1, std::string("a\0b", 3)).U32(1).U32(4).U32(7).data)
	                 .Done(),
	         B_BAD_DATA},
	        {"two fields of one name",
	         Bytes().Header(0, 2)
	                 .Raw(field(B_INT32_TYPE, 1, "n").U32(1).U32(4).U32(7).data)
	                 .Raw(field(B_INT32_TYPE, 1, "n").U32(1).U32(4).U32(8).data)
	                 .Done(),
	         B_BAD_DATA},
	        {"no values", Bytes().Header(0, 1).Raw(field(B_INT32_TYPE, 1, "n").U32(0).U32(4).data).Done(),
	         B_BAD_DATA},
	        {"value count that overflows a product",
	         Bytes().Header(0, 1).Raw(field(B_INT32_TYPE, 1, "n").U32(0xFFFFFFFF).U32(4).U32(7).data).Done(),
	         B_BAD_DATA},
	        {"value count beyond the input",
	         Bytes().Header(0, 1)
	                 .Raw(field(B_STRING_TYPE, 0, "s").U32(0x40000000).U32(2).Raw("a\0").data)
	                 .Done(),
	         B_BAD_DATA},
	        {"value size beyond the input",
	         Bytes().Header(0, 1)
	                 .Raw(field(B_RAW_TYPE, 0, "r").U32(1).U32(0xFFFFFFF0).Raw("abc").data)
	                 .Done(),
	         B_BAD_DATA},
	        {"fixed size of zero",
	         Bytes().Header(0, 1).Raw(field(B_RAW_TYPE, 1, "r").U32(3).U32(0).data).Done(), B_BAD_DATA},
	        {"int32 of eight bytes",
	         Bytes().Header(0, 1).Raw(field(B_INT32_TYPE, 1, "n").U32(1).U32(8).U32(1).U32(2).data).Done(),
	         B_BAD_DATA},
	        {"number in the own-size layout",
	         Bytes().Header(0, 1).Raw(field(B_INT32_TYPE, 0, "n").U32(1).U32(4).U32(7).data).Done(),
	         B_BAD_DATA},
	        {"unknown layout",
	         Bytes().Header(0, 1).Raw(field(B_RAW_TYPE, 2, "r").U32(1).U32(1).U8(0).data).Done(), B_BAD_DATA},
	        {"string without its NUL",
	         Bytes().Header(0, 1).Raw(field(B_STRING_TYPE, 0, "s").U32(1).U32(2).Raw("ab").data).Done(),
	         B_BAD_DATA},
	        {"string with a NUL inside",
	         Bytes().Header(0, 1)
	                 .Raw(field(B_STRING_TYPE, 0, "s").U32(1).U32(4).Raw(std::string("a\0b\0", 4)).data)
	                 .Done(),
	         B_BAD_DATA},
	        {"empty string value",
	         Bytes().Header(0, 1).Raw(field(B_STRING_TYPE, 0, "s").U32(1).U32(0).data).Done(), B_BAD_DATA},
	        {"nested message that is garbage",
	         Bytes().Header(0, 1).Raw(field(B_MESSAGE_TYPE, 0, "m").U32(1).U32(4).Raw("junk").data).Done(),
	         B_BAD_DATA},
	};
	const std::string before = Flat(Bystander());
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		BMessage target = Bystander();
		EXPECT_EQ(target.Unflatten(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())), c.want);
		EXPECT_EQ(Flat(target), before);
		BMemoryIO stream(static_cast<const void*>(c.bytes.data()), c.bytes.size());
		// The stream form is held only to failing with some error, while the sized form must give
		// the exact code.
		EXPECT_LT(target.Unflatten(&stream), B_OK);
		EXPECT_EQ(Flat(target), before);
	}
}

TEST(FlattenTest, NestingDeeperThanTheLimitIsRefused)
{
	BMessage m('leaf');
	// Each round wraps the message once more, so the leaf ends up 64 levels down, the deepest
	// nesting accepted.
	for (int i = 0; i < 64; i++) {
		BMessage outer('nest');
		ASSERT_EQ(outer.AddMessage("inner", &m), B_OK) << i;
		m = outer;
	}
	std::string flat = Flat(m);
	BMessage target;
	EXPECT_EQ(target.Unflatten(flat.data(), static_cast<ssize_t>(flat.size())), B_OK);

	BMessage tooDeep('nest');
	EXPECT_EQ(tooDeep.AddMessage("inner", &m), B_BAD_VALUE);
	// AddMessage will not build the 65th level, so it is written by hand: one own-size value
	// holding the flattened 64-level message. This shows that reading enforces the limit too.
	std::string wrapped = Bytes().Header('nest', 1)
	                              .U32(B_MESSAGE_TYPE)
	                              .U8(0)
	                              .Name("inner")
	                              .U32(1)
	                              .U32(static_cast<uint32>(flat.size()))
	                              .Raw(flat)
	                              .Done();
	EXPECT_EQ(target.Unflatten(wrapped.data(), static_cast<ssize_t>(wrapped.size())), B_BAD_DATA);
}

TEST(FlattenTest, TrailingBytesAreRefusedBySizeAndLeftInAStream)
{
	BMessage first('one ');
	first.AddString("s", "a");
	BMessage second('two ');
	std::string both = Flat(first) + Flat(second);

	BMessage target = Bystander();
	// The sized form demands that the message fill the given length: the first message takes 37 of
	// the 57 bytes, and the 20 left over are an error.
	EXPECT_EQ(target.Unflatten(both.data(), static_cast<ssize_t>(both.size())), B_BAD_DATA);
	EXPECT_EQ(target.what, 'keep');

	BMemoryIO stream(static_cast<const void*>(both.data()), both.size());
	ASSERT_EQ(target.Unflatten(&stream), B_OK);
	EXPECT_EQ(target.what, 'one ');
	// Reading must stop right at the end of the first message, at 37, or the next Unflatten would
	// start in the wrong place.
	EXPECT_EQ(stream.Position(), static_cast<off_t>(Flat(first).size()));
	ASSERT_EQ(target.Unflatten(&stream), B_OK);
	EXPECT_EQ(target.what, 'two ');
	EXPECT_TRUE(target.IsEmpty());
	EXPECT_LT(target.Unflatten(&stream), B_OK); // nothing left
}

} // namespace
