/*
 * Exercises BMessage as a container of named, typed and indexed values, with no looper and no
 * delivery. The tests build messages on the stack, change them through the Add, Replace and Remove
 * calls, and read them back through Find, GetInfo and CountNames, so no state passes from one test
 * to another. Where field order matters, a helper lists the names by index. The print test instead
 * captures standard output and searches it for fragments.
 */
#include <Message.h>
#include <String.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Counts the field index up from 0 until GetInfo() stops returning B_OK. A field with several
// values gives one name, and an empty message gives an empty vector. The names are copied, so the
// result outlives later changes to the message.
std::vector<std::string> Names(const BMessage& message)
{
	std::vector<std::string> names;
	const char* name = nullptr;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, nullptr) == B_OK; i++)
		names.emplace_back(name);
	return names;
}

TEST(MessageTest, ValuesOfEveryKindComeBackByNameAndIndex)
{
	BMessage m('test');
	ASSERT_EQ(m.AddString("name", "first"), B_OK);
	// A second add under the same name appends to that field, at index 1. The BString and C string
	// overloads have to agree on the type for this to work.
	ASSERT_EQ(m.AddString("name", BString("second")), B_OK);
	ASSERT_EQ(m.AddInt32("int32", -5), B_OK);
	// Needs more than 32 bits, so a value cut to int32 on the way would be noticed.
	ASSERT_EQ(m.AddInt64("int64", 1LL << 40), B_OK);
	ASSERT_EQ(m.AddUInt32("uint32", 0xFFFFFFFFu), B_OK);
	ASSERT_EQ(m.AddBool("bool", true), B_OK);
	// 0.5 and -2.25 are exact in binary, which is why they can be compared with == below.
	ASSERT_EQ(m.AddFloat("float", 0.5f), B_OK);
	ASSERT_EQ(m.AddDouble("double", -2.25), B_OK);
	ASSERT_EQ(m.AddInt8("int8", -8), B_OK);
	ASSERT_EQ(m.AddInt16("int16", -16), B_OK);
	ASSERT_EQ(m.AddPointer("pointer", &m), B_OK);
	ASSERT_EQ(m.AddData("raw", B_RAW_TYPE, "\0\1\2", 3), B_OK);

	const char* text = nullptr;
	EXPECT_EQ(m.FindString("name", &text), B_OK);
	EXPECT_STREQ(text, "first");
	BString second;
	EXPECT_EQ(m.FindString("name", 1, &second), B_OK);
	EXPECT_STREQ(second.String(), "second");
	int32 i32 = 0;
	EXPECT_EQ(m.FindInt32("int32", &i32), B_OK);
	EXPECT_EQ(i32, -5);
	int64 i64 = 0;
	EXPECT_EQ(m.FindInt64("int64", &i64), B_OK);
	EXPECT_EQ(i64, 1LL << 40);
	uint32 u32 = 0;
	EXPECT_EQ(m.FindUInt32("uint32", &u32), B_OK);
	EXPECT_EQ(u32, 0xFFFFFFFFu);
	bool b = false;
	EXPECT_EQ(m.FindBool("bool", &b), B_OK);
	EXPECT_TRUE(b);
	float f = 0;
	EXPECT_EQ(m.FindFloat("float", &f), B_OK);
	EXPECT_EQ(f, 0.5f);
	double d = 0;
	EXPECT_EQ(m.FindDouble("double", &d), B_OK);
	EXPECT_EQ(d, -2.25);
	int8 i8 = 0;
	EXPECT_EQ(m.FindInt8("int8", &i8), B_OK);
	EXPECT_EQ(i8, -8);
	int16 i16 = 0;
	EXPECT_EQ(m.FindInt16("int16", &i16), B_OK);
	EXPECT_EQ(i16, -16);
	void* p = nullptr;
	EXPECT_EQ(m.FindPointer("pointer", &p), B_OK);
	EXPECT_EQ(p, &m);
	const void* raw = nullptr;
	ssize_t size = 0;
	EXPECT_EQ(m.FindData("raw", B_RAW_TYPE, &raw, &size), B_OK);
	// The data begins with a NUL byte, so both strings get an explicit length. Without the 3, the
	// expected string would be empty.
	EXPECT_EQ(std::string(static_cast<const char*>(raw), size), std::string("\0\1\2", 3));
	EXPECT_EQ(m.FindData("raw", B_ANY_TYPE, &raw, &size), B_OK);

	type_code type = 0;
	int32 count = 0;
	EXPECT_EQ(m.GetInfo("name", &type, &count), B_OK);
	EXPECT_EQ(type, B_STRING_TYPE);
	EXPECT_EQ(count, 2);
	// Twelve adds made eleven fields, because the two strings share "name".
	EXPECT_EQ(m.CountNames(B_ANY_TYPE), 11);
	EXPECT_EQ(m.CountNames(B_STRING_TYPE), 1);
	EXPECT_TRUE(m.HasString("name", 1));
	EXPECT_FALSE(m.HasString("name", 2));
}

TEST(MessageTest, LookupsReportWhatIsWrong)
{
	BMessage m;
	m.AddInt32("n", 1);
	// A marker: the failed lookups below must leave it at 7.
	int32 value = 7;
	const char* text = nullptr;
	struct Case {
		const char* label;
		status_t got;
		status_t want;
	};
	// The calls run in order while the array is being filled, and the loop afterwards only
	// compares. Thus one wrong status does not keep the remaining calls from being made.
	const Case cases[] = {
	        {"missing name", m.FindInt32("none", &value), B_NAME_NOT_FOUND},
	        {"other type", m.FindString("n", &text), B_BAD_TYPE},
	        {"index past the values", m.FindInt32("n", 1, &value), B_BAD_INDEX},
	        {"negative index", m.FindInt32("n", -1, &value), B_BAD_INDEX},
	        {"adding another type under the name", m.AddString("n", "x"), B_BAD_TYPE},
	        {"null name", m.AddInt32(nullptr, 1), B_BAD_VALUE},
	        {"empty name", m.AddInt32("", 1), B_BAD_VALUE},
	        {"name too long", m.AddInt32(std::string(256, 'a').c_str(), 1), B_BAD_VALUE},
	        {"null string", m.AddString("s", static_cast<const char*>(nullptr)), B_BAD_VALUE},
	        {"int32 of the wrong size", m.AddData("w", B_INT32_TYPE, "ab", 2), B_BAD_VALUE},
	        {"string without its NUL", m.AddData("w", B_STRING_TYPE, "ab", 2), B_BAD_VALUE},
	        {"message that is no message", m.AddData("w", B_MESSAGE_TYPE, "abcd", 4), B_BAD_VALUE},
	        {"unknown type", m.AddData("w", 'zzzz', "ab", 2), B_BAD_TYPE},
	        {"wildcard type", m.AddData("w", B_ANY_TYPE, "ab", 2), B_BAD_TYPE},
	        {"replace missing", m.ReplaceInt32("none", 2), B_NAME_NOT_FOUND},
	        {"replace past the values", m.ReplaceInt32("n", 3, 2), B_BAD_INDEX},
	        {"remove missing", m.RemoveName("none"), B_NAME_NOT_FOUND},
	        {"remove past the values", m.RemoveData("n", 4), B_BAD_INDEX},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		EXPECT_EQ(c.got, c.want);
	}
	EXPECT_EQ(value, 7);
	// None of the refused adds may leave a field behind, neither "s" nor "w".
	EXPECT_EQ(Names(m), std::vector<std::string>{"n"});
}

TEST(MessageTest, FieldsKeepTheOrderOfTheirFirstAddition)
{
	BMessage m;
	m.AddString("b", "1");
	m.AddInt32("a", 1);
	m.AddString("c", "1");
	m.AddString("b", "2");
	// The second "b" joined the existing field, so it did not move behind "c".
	EXPECT_EQ(Names(m), (std::vector<std::string>{"b", "a", "c"}));

	EXPECT_EQ(m.ReplaceString("b", 1, "two"), B_OK);
	const char* text = nullptr;
	m.FindString("b", 1, &text);
	EXPECT_STREQ(text, "two");
	// Removing index 0 moves the later values down: "two" goes from index 1 to 0.
	EXPECT_EQ(m.RemoveData("b", 0), B_OK);
	m.FindString("b", 0, &text);
	EXPECT_STREQ(text, "two");
	EXPECT_EQ(m.RemoveData("b", 0), B_OK); // the last value takes the field with it
	EXPECT_EQ(Names(m), (std::vector<std::string>{"a", "c"}));
	m.AddString("b", "again");
	// Once its field was gone, "b" counts as new and goes to the end instead of back to its old
	// first place.
	EXPECT_EQ(Names(m), (std::vector<std::string>{"a", "c", "b"}));
	EXPECT_EQ(m.RemoveName("a"), B_OK);
	EXPECT_EQ(Names(m), (std::vector<std::string>{"c", "b"}));
}

TEST(MessageTest, CopiesAndAssignmentAreDeepAndWhole)
{
	BMessage original('orig');
	original.AddString("s", "text");
	BMessage inner('innr');
	inner.AddInt32("n", 3);
	original.AddMessage("inner", &inner);

	BMessage copy(original);
	copy.ReplaceString("s", "changed");
	const char* text = nullptr;
	original.FindString("s", &text);
	EXPECT_STREQ(text, "text");

	BMessage target('tgt ');
	// The source lacks this field, so an assignment that merged instead of replacing would leave
	// it visible.
	target.AddBool("only in target", true);
	target = original;
	EXPECT_EQ(target.what, 'orig');
	EXPECT_FALSE(target.HasBool("only in target"));
	BMessage found;
	// The same check for FindMessage(): what the output message held before must be gone.
	found.AddInt32("stale", 1);
	EXPECT_EQ(target.FindMessage("inner", &found), B_OK);
	EXPECT_EQ(found.what, 'innr');
	EXPECT_FALSE(found.HasInt32("stale"));
	int32 n = 0;
	EXPECT_EQ(found.FindInt32("n", &n), B_OK);
	EXPECT_EQ(n, 3);

	// Assigning through a reference to itself is self-assignment; both fields, "s" and "inner",
	// have to survive it.
	const BMessage& alias = target;
	target = alias;
	EXPECT_EQ(target.CountNames(B_ANY_TYPE), 2);
	target.MakeEmpty();
	EXPECT_TRUE(target.IsEmpty());
	// MakeEmpty() drops the fields but keeps the code.
	EXPECT_EQ(target.what, 'orig');
}

TEST(MessageTest, PrintShowsCodeFieldsAndNestedMessages)
{
	BMessage m('mQRW');
	m.AddString("name", "Item - 1.0");
	m.AddInt32("count", 2);
	m.AddInt32("count", 3);
	BMessage inner('innr');
	inner.AddBool("flag", true);
	m.AddMessage("inner", &inner);
	testing::internal::CaptureStdout();
	m.PrintToStream();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("BMessage('mQRW')"), std::string::npos) << out;
	// The pattern stops after the closing quote, so whatever the output puts behind it is left
	// open.
	EXPECT_NE(out.find("name = string(\"Item - 1.0\""), std::string::npos) << out;
	// A field with several values prints them with their index: 2 is at 0 and 3 at 1.
	EXPECT_NE(out.find("count[1] = int32(3)"), std::string::npos) << out;
	EXPECT_NE(out.find("BMessage('innr')"), std::string::npos) << out;
	EXPECT_NE(out.find("flag = bool(true)"), std::string::npos) << out;
}

} // namespace
