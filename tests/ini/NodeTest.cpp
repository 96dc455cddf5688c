// The tree: nodes and lists, their ownership and copies, and the document's lookups.
#include "IniTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Names in chain order. Every name must be set, since a std::string cannot be made from null.
std::vector<std::string> Names(const NodeList& list)
{
	std::vector<std::string> names;
	for (const IniNode* node = list.head; node != nullptr; node = node->next)
		names.push_back(node->name);
	return names;
}

TEST(NodeListTest, EmptyListAndNullAdd)
{
	NodeList list;
	EXPECT_EQ(list.Count(), 0);
	EXPECT_EQ(list.Remove(), nullptr);
	list.Clear();
	// Add takes a node or a name, so the cast chooses the node form; a null node must change
	// nothing.
	list.Add(static_cast<IniNode*>(nullptr));
	EXPECT_EQ(list.Count(), 0);
	EXPECT_EQ(list.head, nullptr);

	list.Add("a");
	IniNode* tail = list.tail;
	list.Add(static_cast<IniNode*>(nullptr));
	EXPECT_EQ(list.Count(), 1);
	EXPECT_EQ(list.tail, tail);
	CheckTree(list);
}

TEST(NodeListTest, RemoveGivesNodesInOrderAndTheListRebuilds)
{
	NodeList list;
	for (const char* name : {"a", "b", "c"})
		list.Add(name);
	for (const char* name : {"a", "b", "c"}) {
		IniNode* node = list.Remove();
		ASSERT_NE(node, nullptr);
		EXPECT_STREQ(node->name, name);
		// A removed node is cut from the chain and belongs to the caller, who has to delete it.
		EXPECT_EQ(node->next, nullptr);
		delete node;
	}
	EXPECT_EQ(list.Count(), 0);
	EXPECT_EQ(list.Remove(), nullptr);

	// An emptied list must take nodes again, which would go wrong if tail still pointed at a
	// removed node.
	list.Add("d");
	list.Add(new IniNode("e", "1"));
	EXPECT_EQ(Names(list), (std::vector<std::string>{"d", "e"}));
	CheckTree(list);
}

TEST(NodeListTest, FindNodeIsExactAndFindsTheFirst)
{
	NodeList list;
	IniNode* first = list.Add("Port");
	list.Add("Port");
	IniNode* child = first->children->Add("Inner");
	EXPECT_EQ(list.FindNode("Port"), first);
	EXPECT_EQ(list.FindNode("port"), nullptr);
	EXPECT_EQ(list.FindNode(" Port"), nullptr);
	EXPECT_EQ(list.FindNode("Port "), nullptr);
	// Inner sits one level down, and FindNode looks only at the nodes of its own list.
	EXPECT_EQ(list.FindNode("Inner"), nullptr);
	EXPECT_EQ(first->children->FindNode("Inner"), child);
}

TEST(IniNodeTest, ConstructorsSetNameValueAndAnEmptyChildList)
{
	IniNode empty;
	EXPECT_STREQ(empty.name, "");
	EXPECT_STREQ(empty.str, "");
	ASSERT_NE(empty.children, nullptr);
	EXPECT_EQ(empty.children->Count(), 0);
	EXPECT_EQ(empty.next, nullptr);

	const char* name = "k";
	IniNode named(name, "v");
	EXPECT_STREQ(named.name, "k");
	// A different address with the same text shows that the node holds its own copy of the name.
	EXPECT_NE(named.name, name);

	IniNode nulls(nullptr, nullptr);
	// Null texts stay null instead of turning into empty ones, and a copy keeps that difference.
	// CheckTree would reject such a node.
	EXPECT_EQ(nulls.name, nullptr);
	EXPECT_EQ(nulls.str, nullptr);
	IniNode copy(nulls);
	EXPECT_EQ(copy.name, nullptr);
	EXPECT_EQ(copy.str, nullptr);
	ASSERT_NE(copy.children, nullptr);
}

TEST(IniNodeTest, CopyStr)
{
	IniNode node("k", "value");
	char* before = node.str;
	// A null source keeps the old text, even the same buffer, and a null target is ignored.
	node.CopyStr(&node.str, nullptr);
	EXPECT_EQ(node.str, before);
	node.CopyStr(nullptr, "x");

	// Both sources point into the node's own value: SetStr gets the very buffer it replaces, so
	// the old text may go only after it has been copied. SetName starts two characters in, which
	// turns "value" into "lue".
	node.SetStr(node.str);
	EXPECT_STREQ(node.str, "value");
	node.SetName(node.str + 2);
	EXPECT_STREQ(node.name, "lue");

	// A request for no characters must still give something that DeleteStr accepts, and deleting
	// null does nothing.
	char* block = node.AllocStr(0);
	node.DeleteStr(block);
	node.DeleteStr(nullptr);
}

// A section with two keys, the second holding a grandchild.
NodeList MakeSections()
{
	NodeList list;
	list.Add("First");
	IniNode* net = list.Add("Net");
	net->children->Add(new IniNode("Port", "80"));
	IniNode* host = net->children->Add("Host");
	host->children->Add(new IniNode("Deep", "1"));
	list.Add("Last");
	return list;
}

TEST(IniNodeTest, CopyIsDeepAndInNoList)
{
	NodeList list = MakeSections();
	IniNode* source = list.FindNode("Net");
	auto* copy = new IniNode(*source);
	EXPECT_EQ(copy->next, nullptr);
	ASSERT_EQ(copy->children->Count(), 2);
	EXPECT_NE(copy->name, source->name);

	copy->children->FindNode("Port")->SetStr("8080");
	EXPECT_STREQ(source->children->FindNode("Port")->str, "80");

	// Destroys the originals, so a text or child list still shared with them would show up in the
	// checks below, down to the grandchild.
	list.Clear();
	EXPECT_STREQ(copy->children->FindNode("Port")->str, "8080");
	EXPECT_STREQ(copy->children->FindNode("Host")->children->FindNode("Deep")->str, "1");
	CheckTree(*copy->children);
	delete copy;
}

TEST(IniNodeTest, AssignmentCopiesAndKeepsThePlaceInTheList)
{
	NodeList list = MakeSections();
	IniNode* first = list.FindNode("First");
	IniNode* net = list.FindNode("Net");
	IniNode* next = first->next;

	*first = *net;
	EXPECT_STREQ(first->name, "Net");
	// Had next been copied as well, this node would point at Last and Net would drop out of the
	// list.
	EXPECT_EQ(first->next, next);
	EXPECT_EQ(first->children->Count(), 2);
	EXPECT_NE(first->children, net->children);

	*first = *first;
	EXPECT_STREQ(first->name, "Net");
	EXPECT_EQ(first->children->Count(), 2);

	// From its own subtree: the source must survive until the copy is made.
	*net = *net->children->FindNode("Host");
	// Host was a child of the node it is assigned to, so the old children, Host among them, are
	// gone and Deep has moved up one level.
	EXPECT_STREQ(net->name, "Host");
	EXPECT_STREQ(net->children->head->name, "Deep");
	CheckTree(list);
}

TEST(NodeListTest, CloneAndAssignment)
{
	NodeList source = MakeSections();
	NodeList target;
	target.Add("Old");
	// Clone replaces what the target held: Old must be gone, not followed by the copies.
	target.Clone(source);
	EXPECT_EQ(Names(target), Names(source));
	EXPECT_NE(target.head, source.head);
	EXPECT_NE(target.head->name, source.head->name);

	NodeList& same = target;
	// With source and target the same list, clearing the target first would lose all three nodes.
	target.Clone(same);
	target = same;
	EXPECT_EQ(Names(target), (std::vector<std::string>{"First", "Net", "Last"}));

	// From a list inside one of its own nodes.
	IniNode* net = target.FindNode("Net");
	// The source list belongs to a node that this assignment destroys, so it has to be copied in
	// full before the old nodes go.
	target = *net->children;
	EXPECT_EQ(Names(target), (std::vector<std::string>{"Port", "Host"}));
	CheckTree(target);
	CheckTree(source);
}

TEST(IniFileTest, SectionsAndKeys)
{
	IniFile document;
	IniNode* a = document.AddSection("A");
	// AddSection appends even when the name is taken. Lookups by name then give the first one, so
	// the second A stays empty to the end of this test.
	IniNode* again = document.AddSection("A");
	EXPECT_NE(a, again);
	EXPECT_EQ(document.FindSection("A"), a);
	EXPECT_EQ(document.FindCreateSection("A"), a);
	EXPECT_EQ(document.sections.Count(), 2);

	IniNode* port = document.AddKey(a, "Port");
	EXPECT_STREQ(port->str, "");
	EXPECT_EQ(document.AddKey(nullptr, "k"), nullptr);
	EXPECT_EQ(document.FindKey(a, "Port"), port);
	EXPECT_EQ(document.FindKey("A", "Port"), port);
	EXPECT_EQ(document.FindKey("A", "port"), nullptr);
	EXPECT_EQ(document.FindKey("A", "Port "), nullptr);
	EXPECT_EQ(document.FindKey("a", "Port"), nullptr);
	EXPECT_EQ(document.FindKey(static_cast<const IniNode*>(nullptr), "Port"), nullptr);
	EXPECT_EQ(document.FindCreateKey(a, "Port"), port);

	char missing[] = "Missing";
	// Only the key is created on demand. An unknown section name gives null and, as the next check
	// shows, adds no section.
	EXPECT_EQ(document.FindCreateKey(missing, "k"), nullptr);
	EXPECT_EQ(document.FindSection("Missing"), nullptr);
	EXPECT_EQ(document.FindCreateKey(static_cast<IniNode*>(nullptr), "k"), nullptr);
	char name[] = "A";
	IniNode* made = document.FindCreateKey(name, "New");
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(a->children->tail, made);

	IniNode* b = document.FindCreateSection("B");
	EXPECT_EQ(document.sections.tail, b);
	EXPECT_EQ(Describe(document), "[A];Port=;New=;[A];[B]");
	document.Clear();
	EXPECT_EQ(document.sections.Count(), 0);
}

TEST(IniFileTest, CopiesAreIndependent)
{
	IniFile source;
	source.WriteString("S", "k", "v");
	IniFile copy(source);
	copy.WriteString("S", "k", "changed");
	EXPECT_EQ(Describe(source), "[S];k=v");

	IniFile assigned;
	assigned.WriteString("Old", "x", "1");
	// Assignment drops the section that was there before, where loading a text would merge into
	// it.
	assigned = source;
	EXPECT_EQ(Describe(assigned), "[S];k=v");
	source.Clear();
	EXPECT_EQ(Describe(assigned), "[S];k=v");

	IniFile& same = assigned;
	assigned = same;
	EXPECT_EQ(Describe(assigned), "[S];k=v");
	CheckTree(assigned.sections);
}

// Nodes and lists keep the room that delete gives back for the next ones, per thread: documents
// built at once on several threads, destroyed on others, and built again on new threads after the
// first ones ended must each keep exactly their own keys.
TEST(IniFileTest, DocumentsOnSeparateThreadsAndHandedBetweenThem)
{
	constexpr int kThreads = 4;
	constexpr int kKeys = 300;
	// Spreads 300 keys over seven sections, with values that no two owners share: owner 2 stores 2
	// * 300 + 5 = 605 as k5 in S5. A node that strayed between threads therefore shows as a wrong
	// number.
	const auto build = [](int owner) {
		auto document = std::make_unique<IniFile>();
		for (int k = 0; k < kKeys; k++)
			document->WriteInt(("S" + std::to_string(k % 7)).c_str(), ("k" + std::to_string(k)).c_str(),
			                   owner * kKeys + k);
		return document;
	};
	const auto intact = [](const IniFile& document, int owner) {
		for (int k = 0; k < kKeys; k++) {
			// No document holds -1, so a key that cannot be found also counts as damage.
			if (document.ReadInt(("S" + std::to_string(k % 7)).c_str(), ("k" + std::to_string(k)).c_str(),
			                     -1) != owner * kKeys + k)
				return false;
		}
		return document.sections.Count() == 7;
	};
	// Returns once all its threads have ended, so each call works on new threads and may use
	// whatever the call before it built.
	const auto runThreads = [](const std::function<void(int)>& work) {
		std::vector<std::thread> threads;
		for (int t = 0; t < kThreads; t++)
			threads.emplace_back(work, t);
		for (std::thread& thread : threads)
			thread.join();
	};

	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		std::vector<std::unique_ptr<IniFile>> built(kThreads);
		// Shared by all threads and therefore atomic, while the slots of built need no lock
		// because no two threads of one run use the same one.
		std::atomic<int> damaged{0};
		runThreads([&](int t) {
			built[t] = build(t);
			// A copy made and dropped while the other threads build.
			IniFile copy(*built[t]);
			if (!intact(copy, t) || !intact(*built[t], t))
				damaged++;
		});
		runThreads([&](int t) {
			// Thread t takes the document of t + 1, and thread 3 that of 0, so each one is
			// destroyed exactly once and never by the thread that built it.
			const int owner = (t + 1) % kThreads;
			if (!intact(*built[owner], owner))
				damaged++;
			built[owner].reset();
			// Built from what the other threads gave back.
			if (!intact(*build(t), t))
				damaged++;
		});
		EXPECT_EQ(damaged.load(), 0);
	}
}

TEST(PrintContentsTest, NodesAndDocuments)
{
	NodeList list = MakeSections();
	const IniNode* net = list.FindNode("Net");
	// A node with an empty value prints its name alone, be it a section or a key such as Host, and
	// a null indent counts as none.
	struct Case {
		const IniNode* node;
		const char* indent;
		const char* printed;
	} cases[] = {
	        {net->children->head, "", "\"Port\" >> \"80\"\n"},
	        {net->children->head, nullptr, "\"Port\" >> \"80\"\n"},
	        {list.head, "> ", "> \"First\"\n"},
	        // Every level below the first is indented by the same two spaces.
	        {net, "\t", "\t\"Net\"\n  \"Port\" >> \"80\"\n  \"Host\"\n  \"Deep\" >> \"1\"\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.printed);
		EXPECT_EQ(CaptureStdout([&] { c.node->PrintContents(c.indent); }), c.printed);
	}

	IniFile document;
	document.WriteString("Net", "Port", "80");
	document.WriteString("Net", "Host", "");
	document.AddSection("Empty");
	EXPECT_EQ(CaptureStdout([&] { document.PrintContents(); }),
	          "\"Net\"\n  \"Port\" >> \"80\"\n  \"Host\"\n\"Empty\"\n");
}

} // namespace
