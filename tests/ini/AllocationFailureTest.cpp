// Every allocation of the engine failing in turn: the exception passes, the document stays
// usable and whole, and nothing leaks (the sanitizer build checks the last).
#include "FaultSweep.h"
#include "IniTestSupport.h"

#include <IniText.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Longer than the loader's buffer of 16 KiB, twice over, so that the buffer moves and grows.
const std::string kLongValue(40000, 'x');

// Merged over Fixture(), this text exercises the cases a load can meet: it replaces S/a, adds S/b,
// brings in a new section and comes back to S after T. One line ends in CRLF, whose CR must not
// become part of the value. The key top stands before every section header and is absent from the
// expected result.
std::string FileText()
{
	return "top=1\n[S]\nb=2\n[T]\nlong=" + kLongValue + "\r\nc=3\n[S]\na=9\n";
}

// The sections S and D are the starting state that the literal strings in the tests below spell
// out, so a change here must be carried into each of them.
IniFile Fixture()
{
	IniFile document;
	document.WriteString("S", "a", "1");
	document.WriteString("S", "k", "old");
	document.WriteData("D", "blob", "abcdefg", 7);
	return document;
}

TEST(AllocationFailureTest, Load)
{
	const std::string text = FileText();
	// Keys and sections already present keep their places and new ones go to the end: a turns from
	// 1 to 9 where it stands, k is kept, b follows k, and T follows D.
	const std::string full =
	        "[S];a=9;k=old;b=2;[D];blob=bWaaaaaaywjJzgvMzWaa;[T];long=" + kLongValue + ";c=3";
	int n = 1;
	// Each pass takes a fresh document and fails one allocation later than the pass before, until
	// an operation runs through. After the break, n is one more than the number of passes that
	// failed; n equal to kMaxSweep + 1 means that the operation never ran through.
	for (; n <= kMaxSweep; n++) {
		SCOPED_TRACE(n);
		IniFile document = Fixture();
		if (!FailsAtAllocation(n, [&] { IniText::LoadMemory(document, text.data(), text.size()); }))
			break;
		CheckTree(document.sections);
		// What merged before the failure stays; loading again completes the merge.
		IniText::LoadMemory(document, text.data(), text.size());
		EXPECT_EQ(Describe(document), full);
	}
	EXPECT_GT(n, 8);
	EXPECT_LE(n, kMaxSweep);

	// A document that a failed load was building is destroyed with what it read.
	TemporaryFolder folder;
	// When the constructor throws there is no finished object left to inspect, so this sweep
	// checks only that the exception passes and, in the sanitizer build, that nothing leaks.
	const std::string path = folder.File("in.ini");
	WriteFile(path, text);
	for (n = 1; n <= kMaxSweep; n++) {
		SCOPED_TRACE(n);
		if (!FailsAtAllocation(n, [&] { IniFile loaded(path.c_str()); }))
			break;
	}
	EXPECT_GT(n, 8);
}

TEST(AllocationFailureTest, ReadLine)
{
	// There is no line end among the 300 bytes, so the end of the stream has to end the line.
	std::string line(300, 'y');
	FILE* file = fmemopen(line.data(), line.size(), "r");
	ASSERT_NE(file, nullptr);
	IniFile document;
	int n = 1;
	for (; n <= kMaxSweep; n++) {
		SCOPED_TRACE(n);
		// A failed pass may have consumed part of the stream, so each pass starts again at its
		// first byte.
		std::rewind(file);
		char* read = nullptr;
		if (!FailsAtAllocation(n, [&] { document.ReadLine(file, &read); })) {
			EXPECT_EQ(read, line);
			std::free(read);
			break;
		}
		// A failed read hands out no buffer, so the caller has nothing to free.
		EXPECT_EQ(read, nullptr);
	}
	// One allocation and three growths.
	EXPECT_EQ(n, 5);
	std::fclose(file);
}

TEST(AllocationFailureTest, CopiesAndAssignments)
{
	const IniFile source = Fixture();
	const std::string original = Describe(source);
	std::vector<std::string> sourceSections;
	for (const IniNode* s = source.sections.head; s != nullptr; s = s->next)
		sourceSections.push_back(s->name);

	// The four operations share n although they need different numbers of allocations, so the
	// sweep goes on until all of them succeed in the same pass.
	int n = 1;
	for (; n <= kMaxSweep; n++) {
		SCOPED_TRACE(n);
		IniFile target;
		target.WriteString("Old", "x", "1");
		NodeList list;
		list.Add("Old");
		IniNode node("Old", "1");
		bool failed = FailsAtAllocation(n, [&] { IniFile copy(source); });
		// The call stands left of the || so that it runs even when the copy has failed; the other
		// way round it would be skipped. The next check also relies on the assignment failing
		// whenever the copy does, since failed covers both.
		failed = FailsAtAllocation(n, [&] { target = source; }) || failed;
		// A failed assignment keeps the former sections.
		EXPECT_EQ(Describe(target), failed ? "[Old];x=1" : original);
		failed = FailsAtAllocation(n, [&] { list.Clone(source.sections); }) || failed;
		// A failed clone holds the copies made so far, in order.
		CheckTree(list);
		// The list held "Old" before the clone. That name must be gone even after a failure,
		// leaving a leading part of the source's sections: none, S, or S and D.
		std::vector<std::string> names;
		for (const IniNode* s = list.head; s != nullptr; s = s->next)
			names.push_back(s->name);
		EXPECT_LE(names.size(), sourceSections.size());
		EXPECT_TRUE(std::equal(names.begin(), names.end(), sourceSections.begin()));
		// The source's first section is S, with an empty text and the two keys a and k, which
		// gives the values expected below.
		const bool nodeFailed = FailsAtAllocation(n, [&] { node = *source.sections.head; });
		// A failed node assignment leaves the node as it was.
		EXPECT_STREQ(node.name, nodeFailed ? "Old" : "S");
		EXPECT_STREQ(node.str, nodeFailed ? "1" : "");
		EXPECT_EQ(node.children->Count(), nodeFailed ? 0 : 2);
		failed = nodeFailed || failed;
		EXPECT_EQ(Describe(source), original);
		if (!failed)
			break;
	}
	EXPECT_GT(n, 10);
	EXPECT_LE(n, kMaxSweep);
}

TEST(AllocationFailureTest, Writes)
{
	// A write creates the section, then the key, then the value, and a failure undoes no finished
	// step. Writing N/n may thus leave the document unchanged, with an empty [N], or with n
	// holding an empty text. Writes to an existing key have just one permitted outcome, the old
	// value.
	const std::string before = "[S];a=1;k=old;[D];blob=bWaaaaaaywjJzgvMzWaa";
	struct Case {
		const char* name;
		std::function<void(IniFile&)> op;
		std::set<std::string> afterFailure;
	} cases[] = {
	        {"WriteString to a key", [](IniFile& d) { d.WriteString("S", "k", "new"); }, {before}},
	        {"WriteString to a new key",
	         [](IniFile& d) { d.WriteString("S", "n", "v"); },
	         {before, "[S];a=1;k=old;n=;[D];blob=bWaaaaaaywjJzgvMzWaa"}},
	        {"WriteString to a new section",
	         [](IniFile& d) { d.WriteString("N", "n", "v"); },
	         {before, before + ";[N]", before + ";[N];n="}},
	        {"WriteInt", [](IniFile& d) { d.WriteInt("S", "k", 5); }, {before}},
	        {"WriteFloat", [](IniFile& d) { d.WriteFloat("S", "k", 0.5f); }, {before}},
	        {"WriteBool", [](IniFile& d) { d.WriteBool("S", "k", true); }, {before}},
	        {"WriteData to a key", [](IniFile& d) { d.WriteData("S", "k", "xyz", 3); }, {before}},
	        {"WriteData to a new key",
	         [](IniFile& d) { d.WriteData("N", "n", "xyz", 3); },
	         {before, before + ";[N]", before + ";[N];n="}},
	        {"AddSection", [](IniFile& d) { d.AddSection("S"); }, {before}},
	        {"FindCreateSection", [](IniFile& d) { d.FindCreateSection("N"); }, {before}},
	        {"AddKey", [](IniFile& d) { d.AddKey(d.FindSection("S"), "a"); }, {before}},
	        {"FindCreateKey", [](IniFile& d) { d.FindCreateKey(d.FindSection("S"), "n"); }, {before}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		int n = 1;
		for (; n <= kMaxSweep; n++) {
			SCOPED_TRACE(n);
			IniFile document = Fixture();
			if (!FailsAtAllocation(n, [&] { c.op(document); }))
				break;
			CheckTree(document.sections);
			EXPECT_EQ(c.afterFailure.count(Describe(document)), 1u) << Describe(document);
			// Still usable.
			c.op(document);
			// The same operation has just been repeated without a fault; this further write and
			// read show that the lists can still be extended and searched.
			document.WriteString("S", "after", "1");
			EXPECT_EQ(document.ReadInt("S", "after", 0), 1);
		}
		EXPECT_GT(n, 1);
		EXPECT_LE(n, kMaxSweep);
	}
}

TEST(AllocationFailureTest, AllocatingReads)
{
	const IniFile document = Fixture();
	const std::string before = Describe(document);
	struct Case {
		const char* name;
		std::function<void()> read;
	} cases[] = {
	        {"ReadString", [&] { std::free(document.ReadString("S", "k", nullptr)); }},
	        {"ReadString of a default", [&] { std::free(document.ReadString("S", "none", "d")); }},
	        {"ReadInt", [&] { document.ReadInt("S", "a", 0); }},
	        {"ReadFloat", [&] { document.ReadFloat("S", "a", 0.0f); }},
	        {"ReadBool", [&] { document.ReadBool("S", "none", true); }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// Failing at the first allocation and not at the second pins each of these reads to
		// exactly one allocation.
		EXPECT_TRUE(FailsAtAllocation(1, c.read));
		EXPECT_FALSE(FailsAtAllocation(2, c.read));
		EXPECT_EQ(Describe(document), before);
	}

	// The pointer starts as a value other than null, so the check below proves that the failed
	// read itself cleared it.
	void* data = reinterpret_cast<void*>(1);
	EXPECT_TRUE(FailsAtAllocation(1, [&] { document.ReadData("D", "blob", &data); }));
	EXPECT_EQ(data, nullptr);
	EXPECT_FALSE(FailsAtAllocation(2, [&] {
		EXPECT_EQ(document.ReadData("D", "blob", &data), 7u);
		std::free(data);
	}));
}

TEST(AllocationFailureTest, Store)
{
	TemporaryFolder folder;
	WriteFile(folder.File("settings"), "old");
	ASSERT_EQ(symlink("settings", folder.File("link").c_str()), 0);
	IniFile document = Fixture();
	int n = 1;
	for (; n <= kMaxSweep; n++) {
		SCOPED_TRACE(n);
		if (!FailsAtAllocation(n, [&] { document.Store(folder.File("link").c_str(), true); }))
			break;
		// The store goes through the link. After a failure the target must keep its old bytes, and
		// the listing of exactly two names shows that no temporary file stays behind.
		EXPECT_EQ(ReadFile(folder.File("settings")), "old");
		EXPECT_EQ(folder.Listing(), "link settings");
	}
	EXPECT_GT(n, 2);
	EXPECT_EQ(ReadFile(folder.File("settings")), "[S]\na=1\nk=old\n\n[D]\nblob=bWaaaaaaywjJzgvMzWaa\n\n");
}

} // namespace
