// The reader: the line grammar, line ends, long lines, merging and the failures of Load. The
// text comes from memory; Load itself is tried on real files.
#include "IniTestSupport.h"

#include <IniText.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace std::string_literals;

namespace {

// Passes the length along, so a NUL inside the text reaches the reader instead of ending the
// input.
std::string LoadText(const std::string& text)
{
	IniFile document;
	IniText::LoadMemory(document, text.data(), text.size());
	CheckTree(document.sections);
	return Describe(document);
}

TEST(ReaderTest, LineGrammar)
{
	// Keys outside a section are dropped, as are lines without a key or a value. A semicolon cuts
	// the line anywhere, so "[S;x]" loses its bracket and opens nothing. A NUL cuts it too. Only
	// spaces and tabs are trimmed, which is why the form feed stays. A repeated section continues
	// the first one, and a repeated key takes the last value but keeps its place.
	struct Case {
		std::string text;
		const char* document;
	} cases[] = {
	        {"", ""},
	        {"\n\n; only a comment\n   \n\t\n", ""},
	        {"k=v\n[S]\nj=w\n", "[S];j=w"},
	        {"[S]\nk=\nk =  \t\nk\n=v\n = v\n", "[S]"},
	        {"[]\nk=v\n[ ]\nk=v\n[S\nk=v\n", ""},
	        {"[S]tail\nk=v\n", "[S];k=v"},
	        {"  [ S ]  \nk=v\n", "[S];k=v"},
	        {"[ a \t b ]\nk=v\n", "[a \t b];k=v"},
	        {"[S]\nk==x\nj=a=b\n", "[S];k==x;j=a=b"},
	        {"[S]\n]k=1\n", "[S];]k=1"},
	        {"[S]\nk = [x] \n", "[S];k=[x]"},
	        {"[S]\n[k=v\nj=w\n", "[S];j=w"},
	        {"[S]\nk=a;b\n;j=w\nm=;x\n", "[S];k=a"},
	        {"[S;x]\nk=v\n", ""},
	        {"[S]\n \tmy key  =\t a  b \t \n", "[S];my key=a  b"},
	        {"[S]\nk\t=\tv\n", "[S];k=v"},
	        {"[S]\n\fk=v\n", "[S];\fk=v"},
	        {"[S]\nk=\"a b\"\n\x01\v=\x7f\n", "[S];k=\"a b\";\x01\v=\x7f"},
	        {"[S]\n\xc3\xa9=\xff\x80\n", "[S];\xc3\xa9=\xff\x80"},
	        {"[S]\nk v\nk v = x\n", "[S];k v=x"},
	        {"[S]\nk=v\0tail\nj=\0w\n\0[T]\n"s, "[S];k=v"},
	        {"[S]\nk=1\n[T]\nj=2\n[S]\nm=3\nk=4\n", "[S];k=4;m=3;[T];j=2"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.text));
		EXPECT_EQ(LoadText(c.text), c.document);
	}
}

TEST(ReaderTest, LineEnds)
{
	const char* expected = "[S];k=v;j=w;[T];x=1 2";
	for (const std::string end : {"\n", "\r\n", "\r"}) {
		SCOPED_TRACE(testing::PrintToString(end));
		// The doubled end makes an empty line, which must not disturb the section.
		const std::string text = "[S]" + end + "k=v" + end + end + "j = w" + end + "[T]" + end + "x=1 2";
		EXPECT_EQ(LoadText(text), expected);
		// The text must read the same whether or not its last line is ended.
		EXPECT_EQ(LoadText(text + end), expected);
	}
}

TEST(ReaderTest, LongLinesAreReadWhole)
{
	// Line lengths around the line buffer's first sizes, and around the loader's buffer, which
	// holds 16 KiB and doubles for a longer line.
	for (size_t length : {3, 63, 64, 65, 127, 128, 129, 5000, 16382, 16383, 16384, 16385, 40000}) {
		SCOPED_TRACE(length);
		// "k=" takes two characters, so a length of 16384 needs 16382 of x. The shortest line, 3,
		// leaves one; at 2 the value would be empty and the key dropped.
		const std::string value(length - 2, 'x');
		EXPECT_EQ(LoadText("[S]\nk=" + value + "\r\nj=" + value), "[S];k=" + value + ";j=" + value);
	}
}

TEST(ReaderTest, LinesAcrossTheLoadersReads)
{
	// Lines of many lengths, so that the loader's reads of 16 KiB end at every place of a line,
	// also between a CR and its LF.
	for (const std::string end : {"\n", "\r\n", "\r"}) {
		SCOPED_TRACE(testing::PrintToString(end));
		std::string text;
		std::string expected;
		// 70000 bytes take more than four reads of 16 KiB.
		for (int i = 0; text.size() < 70000; i++) {
			if (i % 50 == 0) {
				text += "[S" + std::to_string(i) + "]" + end;
				expected += (expected.empty() ? "[S" : ";[S") + std::to_string(i) + "]";
			}
			const std::string key = "k" + std::to_string(i);
			// Lengths run from 1 to 37 and letters from a to z: i = 40 gives "oooo".
			const std::string value(static_cast<size_t>(i % 37 + 1), static_cast<char>('a' + i % 26));
			text += key + " = " + value + end;
			expected += ";" + key + "=" + value;
		}
		EXPECT_EQ(LoadText(text), expected);
	}
}

TEST(ReadLineTest, SplitsAtEachLineEndAndKeepsNul)
{
	std::string text = "a\r\nb\0c\rd"s;
	FILE* file = fmemopen(text.data(), text.size(), "r");
	ASSERT_NE(file, nullptr);
	IniFile document;
	// ReadLine ends a line at CR and at LF alike, so CR LF gives "a" and then an empty line. At
	// the end of the file it still returns true, with an empty line.
	const std::string lines[] = {"a", "", "b\0c"s, "d", ""};
	for (const std::string& expected : lines) {
		char* line = nullptr;
		EXPECT_TRUE(document.ReadLine(file, &line));
		ASSERT_NE(line, nullptr);
		// Compares one character more than expected, to cover the closing NUL; a plain C string
		// comparison would stop after "b".
		EXPECT_EQ(std::string(line, expected.size() + 1), expected + std::string(1, '\0'));
		std::free(line);
	}
	std::fclose(file);
}

TEST(ReaderTest, MergesIntoTheDocument)
{
	IniFile document;
	document.WriteString("S", "k", "1");
	document.WriteString("S", "j", "2");
	const std::string first = "top=ignored\n[S]\nj=3\nn=4\n[T]\nx=1\n";
	IniText::LoadMemory(document, first.data(), first.size());
	// k is kept, j changes in its place, and n goes to the end of its section.
	EXPECT_EQ(Describe(document), "[S];k=1;j=3;n=4;[T];x=1");

	// A second load starts outside any section again.
	const std::string second = "late=1\n";
	IniText::LoadMemory(document, second.data(), second.size());
	EXPECT_EQ(Describe(document), "[S];k=1;j=3;n=4;[T];x=1");
}

TEST(ReaderTest, FilesThatCannotBeRead)
{
	TemporaryFolder folder;
	const std::string missing = folder.File("missing.ini");
	IniFile document;
	document.WriteString("S", "k", "v");
	// The second argument chooses between returning false and throwing; either way the document
	// keeps its content.
	EXPECT_FALSE(document.Load(missing.c_str(), false));
	EXPECT_THROW(document.Load(missing.c_str(), true), IniFile::EFileError);
	EXPECT_THROW(IniFile{missing.c_str()}, IniFile::EFileError);
	EXPECT_EQ(Describe(document), "[S];k=v");

	// A folder counts as loaded and adds nothing, even where failures throw.
	EXPECT_TRUE(document.Load(folder.Path().c_str(), true));
	EXPECT_EQ(Describe(document), "[S];k=v");

	WriteFile(folder.File("good.ini"), "[A]\nb=c\n");
	IniFile loaded(folder.File("good.ini").c_str());
	EXPECT_EQ(Describe(loaded), "[A];b=c");
}

} // namespace
