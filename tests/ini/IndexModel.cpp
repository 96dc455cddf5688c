/*
 * Drives an IniFile and a separate NodeList side by side with vector models of both, taking its
 * decisions from the caller's chooser. Each step picks one operation, applies it to the engine and
 * to the model, then compares both trees and their look-ups by name. A list and its model travel
 * together as a pair, and a position stands for the same node in both, so order counts as much as
 * content. The first mismatch is kept as the fault, which ends the run and is returned behind the
 * log of the last steps.
 */
#include "IndexModel.h"

#include <IniFile.h>
#include <IniText.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Text = std::optional<std::string>;

// A node of the model: a null text is nullopt.
struct Model {
	Text name;
	Text value;
	// A vector of the type still being defined, which std::vector allows since C++17.
	std::vector<Model> children;
};
using Models = std::vector<Model>;

// Names that share a long prefix, that differ from one of them only in case, by a trailing blank
// or by a byte less, and the empty name. Names below kPlain can stand in loaded text.
constexpr uint32_t kPlain = 40;
// The 4 is the length of the table in PoolName; the two must change together, or an index runs
// past the table.
constexpr uint32_t kNames = kPlain + 4;

// Index 7 gives "Key000007" and index 41 gives "key000001", the entry at 41 - 40 = 1. The index
// must be below kNames, which is not checked here.
std::string PoolName(uint32_t i)
{
	static const char* const kOdd[] = {"", "key000001", "Key000001 ", "Key00000"};
	if (i >= kPlain)
		return kOdd[i - kPlain];
	// Three letters, six digits and the end byte need 10 bytes; even a ten-digit index would need
	// only 14.
	char text[16];
	std::snprintf(text, sizeof text, "Key%06u", i);
	return text;
}

// The quotes keep an empty text apart from a null one in a fault message.
std::string Show(const Text& text)
{
	return text.has_value() ? "\"" + *text + "\"" : "null";
}

// Turns the engine's text into the model's form, so that comparing the two treats null and "" as
// different and never reads through a null pointer.
Text TextOf(const char* text)
{
	return text != nullptr ? Text(text) : std::nullopt;
}

// The first model node named name, or -1.
long ModelFind(const Models& list, const std::string& name)
{
	for (size_t i = 0; i < list.size(); i++) {
		// A nullopt name equals no string, not even the empty one, so a nameless node is never
		// found. WalkFind skips null names to the same effect.
		if (list[i].name == name)
			return static_cast<long>(i);
	}
	return -1;
}

// Gives null at or past the end. Most callers use the result at once, so they pass a position
// below the model's size and rely on both lists being equally long.
IniNode* NodeAt(const NodeList& list, size_t at)
{
	IniNode* node = list.head;
	for (size_t i = 0; i < at && node != nullptr; i++)
		node = node->next;
	return node;
}

// The position of node in list, -1 for null and -2 when the list does not hold it.
long PositionOf(const NodeList& list, const IniNode* node)
{
	if (node == nullptr)
		return -1;
	long i = 0;
	for (const IniNode* at = list.head; at != nullptr; at = at->next, i++) {
		if (at == node)
			return i;
	}
	return -2;
}

// The first node named name, walking from the head as the unindexed engine did.
long WalkFind(const NodeList& list, const char* name)
{
	long i = 0;
	for (const IniNode* at = list.head; at != nullptr; at = at->next, i++) {
		if (at->name != nullptr && std::strcmp(at->name, name) == 0)
			return i;
	}
	return -1;
}

// Unlinks the node at position at by hand, keeping head, tail and count true, as a caller that
// deletes one key must.
IniNode* UnlinkByHand(NodeList& list, size_t at)
{
	// Position at must lie inside the list, since the node found there is used without a check.
	IniNode* before = at == 0 ? nullptr : NodeAt(list, at - 1);
	IniNode* node = before == nullptr ? list.head : before->next;
	if (before == nullptr)
		list.head = node->next;
	else
		before->next = node->next;
	// For a list of one node, before is null here, so head and tail both end up null.
	if (list.tail == node)
		list.tail = before;
	// Cuts the node off from the rest of its old list, so that it can end another chain:
	// RelinkAtTail makes it the tail as it is.
	node->next = nullptr;
	list.count--;
	return node;
}

class Runner {
public:
	explicit Runner(const Chooser& choose) : fChoose(choose) {}

	std::string Run(const std::function<bool()>& more, int steps)
	{
		std::deque<std::string> shown;
		// more() is asked between steps only. A step once begun, and the check after it, go on
		// drawing choices, so the chooser must still answer then.
		for (int step = 0; step < steps && more() && fFault.empty(); step++) {
			fLog.str("");
			fLog << step << ": ";
			Step();
			// A fault inside a step can leave the model behind the engine, as when Take returns
			// before erasing its node. The full check finds engine nodes by model positions, so it
			// runs only while both are in step.
			if (fFault.empty())
				CheckAll();
			// The calls just before a fault tell most about it.
			shown.push_back(fLog.str());
			if (shown.size() > 40)
				shown.pop_front();
		}
		if (fFault.empty())
			return {};
		std::string told;
		for (const std::string& line : shown)
			told += line + "\n";
		return told + "-> " + fFault;
	}

private:
	// A list of the engine beside its model. Valid until the next change of a list above it.
	struct Pair {
		// The model pointer may lead into the vector of a parent node. Adding to or erasing from
		// that vector can move or destroy what it points at, so each operation draws its pairs
		// afresh.
		NodeList* list;
		Models* model;
	};

	// The bound must be at least 1, which is why callers test for an empty list before choosing a
	// position in it.
	uint32_t Choose(uint32_t bound) { return fChoose(bound); }
	std::string AnyName() { return PoolName(Choose(kNames)); }
	// Never empty, so a written value differs from the "" that a freshly added key holds.
	std::string AnyValue() { return "v" + std::to_string(Choose(1000)); }

	Pair Sections() { return {&fDocument.sections, &fSections}; }
	Pair Loose() { return {&fLoose, &fLooseModel}; }

	// The keys of a section, or the sections when there are none.
	Pair KeysOfSome()
	{
		if (fSections.empty())
			return Sections();
		const uint32_t s = Choose(static_cast<uint32_t>(fSections.size()));
		return {NodeAt(fDocument.sections, s)->children, &fSections[s].children};
	}

	// The children of a loose node, or the loose list.
	Pair ChildrenOfLoose()
	{
		if (fLooseModel.empty())
			return Loose();
		const uint32_t n = Choose(static_cast<uint32_t>(fLooseModel.size()));
		return {NodeAt(fLoose, n)->children, &fLooseModel[n].children};
	}

	// Lists of the document, or of the loose nodes.
	Pair DocumentList() { return Choose(3) == 0 ? Sections() : KeysOfSome(); }
	// With even choices the loose list itself is taken two times in three, while DocumentList goes
	// to a key list two times in three.
	Pair LooseList() { return Choose(3) == 0 ? ChildrenOfLoose() : Loose(); }
	Pair AnyList() { return Choose(2) == 0 ? DocumentList() : LooseList(); }

	// Keeps the first fault only, since later mismatches may just follow from it.
	void Fault(const std::string& what)
	{
		if (fFault.empty())
			fFault = what;
	}

	void Step()
	{
		// The number of labels sets the weight: with even choices, three steps in twenty add by
		// name and three (17 to 19) change nothing. An operation that finds its list empty also
		// does nothing.
		switch (Choose(20)) {
		case 0:
		case 1:
		case 2: {
			Pair p = AnyList();
			const std::string name = AnyName();
			fLog << "Add(\"" << name << "\")";
			// Appends even when the name is already there, so duplicates build up and look-ups
			// have to settle on the first of them.
			IniNode* made = p.list->Add(name.c_str());
			if (made != p.list->tail)
				Fault("Add gave another node than its tail");
			p.model->push_back({name, "", {}});
			break;
		}
		case 3: {
			Pair p = AnyList();
			if (Choose(8) == 0) {
				fLog << "Add(new IniNode(nullptr, nullptr))";
				p.list->Add(new IniNode(nullptr, nullptr));
				p.model->push_back({std::nullopt, std::nullopt, {}});
			} else {
				const std::string name = AnyName();
				const std::string value = AnyValue();
				fLog << "Add(new IniNode(\"" << name << "\", " << value << "))";
				p.list->Add(new IniNode(name.c_str(), value.c_str()));
				p.model->push_back({name, value, {}});
			}
			break;
		}
		case 4:
			Sectioned();
			break;
		case 5:
		case 6:
			Write();
			break;
		case 7:
		case 8:
			Take();
			break;
		case 9:
		case 10:
			Rename();
			break;
		case 11:
			Assign();
			break;
		case 12:
			CloneOrClear();
			break;
		case 13:
			CopyDocument();
			break;
		case 14:
			Load();
			break;
		case 15:
			SwapChildren();
			break;
		case 16:
			RelinkAtTail();
			break;
		default:
			// Look-ups only: the check after every step makes them.
			fLog << "look-ups";
			break;
		}
	}

	// The document's own calls that add sections and keys.
	void Sectioned()
	{
		const std::string section = AnyName();
		const std::string key = AnyName();
		// Taken before the engine is called, so s tells whether the section existed beforehand. In
		// a list of three, a missing section must then be created at position 3, the old size.
		const long s = ModelFind(fSections, section);
		switch (Choose(5)) {
		case 0:
			fLog << "AddSection(\"" << section << "\")";
			fDocument.AddSection(section.c_str());
			fSections.push_back({section, "", {}});
			break;
		case 1:
			fLog << "FindCreateSection(\"" << section << "\")";
			Expect("FindCreateSection", fDocument.sections, fDocument.FindCreateSection(section.c_str()),
			       s >= 0 ? s : static_cast<long>(fSections.size()));
			if (s < 0)
				fSections.push_back({section, "", {}});
			break;
		case 2: {
			fLog << "AddKey(FindSection(\"" << section << "\"), \"" << key << "\")";
			IniNode* made = fDocument.AddKey(fDocument.FindSection(section.c_str()), key.c_str());
			// True when exactly one side holds, so it catches both a key made without a section
			// and a null given for a section that exists.
			if ((made == nullptr) != (s < 0))
				Fault("AddKey gave " + std::string(made == nullptr ? "null" : "a key"));
			if (s >= 0)
				fSections[s].children.push_back({key, "", {}});
			break;
		}
		case 3: {
			fLog << "FindCreateKey(FindSection(\"" << section << "\"), \"" << key << "\")";
			IniNode* node = fDocument.FindCreateKey(fDocument.FindSection(section.c_str()), key.c_str());
			CreatedKey(s, key, node);
			break;
		}
		default: {
			fLog << "FindCreateKey(char* \"" << section << "\", \"" << key << "\")";
			// A writable copy gives the char* that selects the overload taking the section by name
			// instead of by node.
			std::string name = section;
			CreatedKey(s, key, fDocument.FindCreateKey(name.data(), key.c_str()));
			break;
		}
		}
	}

	// Called after the engine has acted but before the model gains the key, so keys.size() is
	// still the position a new key must have. A missing section must yield null and stay missing.
	void CreatedKey(long s, const std::string& key, IniNode* node)
	{
		if (s < 0) {
			if (node != nullptr)
				Fault("FindCreateKey made a key in a missing section");
			return;
		}
		Models& keys = fSections[s].children;
		const long k = ModelFind(keys, key);
		Expect("FindCreateKey", *NodeAt(fDocument.sections, s)->children, node,
		       k >= 0 ? k : static_cast<long>(keys.size()));
		if (k < 0)
			keys.push_back({key, "", {}});
	}

	// The typed writes and reads, which find or make their section and key.
	void Write()
	{
		const std::string section = AnyName();
		const std::string key = AnyName();
		if (Choose(3) == 0) {
			fLog << "ReadString(\"" << section << "\", \"" << key << "\")";
			char* read = fDocument.ReadString(section.c_str(), key.c_str(), "<none>");
			const long s = ModelFind(fSections, section);
			const long k = s < 0 ? -1 : ModelFind(fSections[s].children, key);
			// A key that exists with a null value, such as a nameless node given a name later,
			// must read as null and not as the default. The model is left alone, so a read that
			// created anything would show in the next check.
			const Text want = k < 0 ? Text("<none>") : fSections[s].children[k].value;
			if (TextOf(read) != want)
				Fault("ReadString gave " + Show(TextOf(read)) + ", not " + Show(want));
			std::free(read);
			return;
		}
		const std::string value = AnyValue();
		fLog << "WriteString(\"" << section << "\", \"" << key << "\", " << value << ")";
		fDocument.WriteString(section.c_str(), key.c_str(), value.c_str());
		long s = ModelFind(fSections, section);
		if (s < 0) {
			fSections.push_back({section, "", {}});
			s = static_cast<long>(fSections.size()) - 1;
		}
		// Bound only once the section exists, because the push_back above may move every section
		// in the vector.
		Models& keys = fSections[s].children;
		long k = ModelFind(keys, key);
		if (k < 0) {
			keys.push_back({key, "", {}});
			k = static_cast<long>(keys.size()) - 1;
		}
		keys[k].value = value;
	}

	// A node leaves its list, through Remove or by hand, and is destroyed or joins a list of the
	// other tree (never its own subtree).
	void Take()
	{
		const bool fromDocument = Choose(2) == 0;
		Pair from = fromDocument ? DocumentList() : LooseList();
		if (from.model->empty())
			return;
		const bool byHand = Choose(2) == 0;
		// Remove() takes the head, hence position 0 for the model.
		const size_t at = byHand ? Choose(static_cast<uint32_t>(from.model->size())) : 0;
		fLog << (byHand ? "unlink by hand at " + std::to_string(at) : std::string("Remove()"));
		IniNode* node = byHand ? UnlinkByHand(*from.list, at) : from.list->Remove();
		if (PositionOf(*from.list, node) != -2 || node == nullptr || node->next != nullptr) {
			Fault("the node taken is still linked");
			return;
		}
		// Moved out before the erase, so that the whole subtree follows the node if it joins
		// another list.
		Model model = std::move((*from.model)[at]);
		from.model->erase(from.model->begin() + static_cast<long>(at));
		if (Choose(2) == 0) {
			fLog << ", deleted";
			delete node;
			return;
		}
		Pair to = fromDocument ? LooseList() : DocumentList();
		fLog << ", added to another list";
		to.list->Add(node);
		to.model->push_back(std::move(model));
	}

	void Rename()
	{
		Pair p = AnyList();
		if (p.model->empty())
			return;
		const size_t at = Choose(static_cast<uint32_t>(p.model->size()));
		IniNode* node = NodeAt(*p.list, at);
		const std::string name = AnyName();
		// The first two cases fall out to the shared rename of the model below the switch. The
		// others return early, because the node's name must stay as it was.
		switch (Choose(4)) {
		case 0:
			fLog << "SetName(\"" << name << "\") at " << at;
			node->SetName(name.c_str());
			break;
		case 1:
			fLog << "CopyStr(&name, \"" << name << "\") at " << at;
			node->CopyStr(&node->name, name.c_str());
			break;
		case 2:
			// A name set from its own text keeps it.
			fLog << "SetName(name) at " << at;
			if (node->name != nullptr)
				node->SetName(node->name);
			return;
		default:
			fLog << "SetStr(\"" << name << "\") at " << at;
			node->SetStr(name.c_str());
			(*p.model)[at].value = name;
			return;
		}
		(*p.model)[at].name = name;
	}

	// Node assignment from any node, its own subtree included.
	void Assign()
	{
		Pair p = AnyList();
		Pair q = Choose(2) == 0 ? p : AnyList();
		if (p.model->empty() || q.model->empty())
			return;
		const size_t at = Choose(static_cast<uint32_t>(p.model->size()));
		const size_t from = Choose(static_cast<uint32_t>(q.model->size()));
		fLog << "node at " << at << " = node at " << from;
		// Copied before either tree changes: when a node is assigned from its own child,
		// overwriting its children would destroy the source.
		Model source = (*q.model)[from];
		IniNode* target = NodeAt(*p.list, at);
		IniNode* other = NodeAt(*q.list, from);
		if (Choose(4) == 0 && other->children->head != nullptr) {
			fLog << "'s first child";
			// Read from the tree and not from source, whose own children this assignment replaces.
			source = Model((*q.model)[from].children.front());
			other = other->children->head;
		}
		*target = *other;
		Model& model = (*p.model)[at];
		model.name = source.name;
		model.value = source.value;
		model.children = std::move(source.children);
	}

	void CloneOrClear()
	{
		Pair p = AnyList();
		switch (Choose(4)) {
		case 0:
			fLog << "Clear()";
			p.list->Clear();
			p.model->clear();
			return;
		default: {
			// From any list, one inside this one's nodes included.
			Pair q = Choose(3) == 0 ? p : AnyList();
			if (Choose(2) == 0 && !q.model->empty()) {
				// When q was p, this picks the children of p's first node, a list that goes away
				// as p is replaced.
				q = {q.list->head->children, &q.model->front().children};
			}
			const bool assign = Choose(2) == 0;
			fLog << (assign ? "list = other" : "Clone(other)");
			// Taken first for the same reason. The nesting can also run the other way: a section's
			// key list may receive all the sections, which makes the tree deeper.
			Models copy = *q.model;
			if (assign)
				*p.list = *q.list;
			else
				p.list->Clone(*q.list);
			*p.model = std::move(copy);
			return;
		}
		}
	}

	void CopyDocument()
	{
		IniFile copy(fDocument);
		Compare("the copy", copy.sections, fSections);
		if (Choose(2) == 0) {
			fLog << "copy written, then document = copy";
			const std::string value = AnyValue();
			copy.WriteString("Key000001", "Key000002", value.c_str());
			// The copy is destroyed on return, so the document must hold nodes of its own for
			// later checks to pass.
			fDocument = copy;
			long s = ModelFind(fSections, "Key000001");
			if (s < 0) {
				fSections.push_back({"Key000001", "", {}});
				s = static_cast<long>(fSections.size()) - 1;
			}
			Models& keys = fSections[s].children;
			long k = ModelFind(keys, "Key000002");
			if (k < 0) {
				keys.push_back({"Key000002", "", {}});
				k = static_cast<long>(keys.size()) - 1;
			}
			keys[k].value = value;
		} else if (Choose(8) == 0) {
			fLog << "Clear() of the document";
			fDocument.Clear();
			fSections.clear();
		} else {
			fLog << "document copied";
		}
	}

	// Text of plain names merged into the document: sections found or made, keys found or made.
	void Load()
	{
		std::string text;
		long current = -1;
		const uint32_t lines = 1 + Choose(40);
		for (uint32_t i = 0; i < lines; i++) {
			const std::string name = PoolName(Choose(kPlain));
			if (Choose(4) == 0) {
				text += "[" + name + "]\n";
				// A header whose name is known reopens the first section of that name instead of
				// adding a second one.
				current = ModelFind(fSections, name);
				if (current < 0) {
					fSections.push_back({name, "", {}});
					current = static_cast<long>(fSections.size()) - 1;
				}
				continue;
			}
			const std::string value = AnyValue();
			text += name + "=" + value + "\n";
			// Key lines ahead of the first header belong to no section, so they go into the text
			// but not into the model.
			if (current < 0)
				continue;
			Models& keys = fSections[current].children;
			// Key000005=v1 followed by Key000005=v2 in one section leaves a single key, in its
			// first place, with v2.
			const long k = ModelFind(keys, name);
			if (k < 0)
				keys.push_back({name, value, {}});
			else
				keys[k].value = value;
		}
		fLog << "load of " << lines << " lines";
		IniText::LoadMemory(fDocument, text.data(), text.size());
	}

	void SwapChildren()
	{
		if (fSections.size() < 2)
			return;
		const uint32_t a = Choose(static_cast<uint32_t>(fSections.size()));
		const uint32_t b = Choose(static_cast<uint32_t>(fSections.size()));
		fLog << "children of sections " << a << " and " << b << " swapped";
		// Only the child lists change hands; the section names and values stay. Both positions may
		// be the same, which leaves everything as it was.
		std::swap(NodeAt(fDocument.sections, a)->children, NodeAt(fDocument.sections, b)->children);
		std::swap(fSections[a].children, fSections[b].children);
	}

	// A node moved to the tail by hand: the count stays, the links change.
	void RelinkAtTail()
	{
		Pair p = AnyList();
		if (p.model->empty())
			return;
		const size_t at = Choose(static_cast<uint32_t>(p.model->size()));
		fLog << "relink by hand at " << at << " to the tail";
		IniNode* node = UnlinkByHand(*p.list, at);
		// Unlinking the only node left head and tail null, so this case has to be told apart
		// before the tail is used. Moving the first of A, B, C gives B, C, A; if A and C share a
		// name, the look-up must now give C.
		if (p.list->head == nullptr)
			p.list->head = node;
		else
			p.list->tail->next = node;
		p.list->tail = node;
		p.list->count++;
		Model model = std::move((*p.model)[at]);
		p.model->erase(p.model->begin() + static_cast<long>(at));
		p.model->push_back(std::move(model));
	}

	void Expect(const char* what, const NodeList& list, const IniNode* node, long want)
	{
		const long got = PositionOf(list, node);
		if (got != want)
			Fault(std::string(what) + " gave the node at " + std::to_string(got) + ", not at " +
			      std::to_string(want));
	}

	// Trees equal, links and counts true.
	void Compare(const std::string& where, const NodeList& list, const Models& model)
	{
		long chained = 0;
		const IniNode* last = nullptr;
		const IniNode* node = list.head;
		// Bounded by the model's size, so even a chain that loops back on itself ends the walk.
		// With three model nodes and four linked ones, it stops with node not null, which is
		// reported below.
		for (; node != nullptr && static_cast<size_t>(chained) < model.size(); node = node->next, chained++) {
			const Model& m = model[static_cast<size_t>(chained)];
			const std::string at = where + "/" + std::to_string(chained);
			if (TextOf(node->name) != m.name || TextOf(node->str) != m.value) {
				Fault(at + " holds " + Show(TextOf(node->name)) + "=" + Show(TextOf(node->str)) + ", not " +
				      Show(m.name) + "=" + Show(m.value));
				return;
			}
			if (node->children == nullptr) {
				Fault(at + " has no child list");
				return;
			}
			Compare(at, *node->children, m.children);
			last = node;
		}
		// The tail is compared only when the list has nodes, so what it holds in an empty list is
		// not checked.
		if (node != nullptr || static_cast<size_t>(chained) != model.size() || list.count != chained ||
		    (chained > 0 && list.tail != last))
			Fault(where + ": " + std::to_string(list.count) + " counted, not " +
			      std::to_string(model.size()));
	}

	// Every name of the pool looked up in list: the index, a walk and the model agree.
	void LookUpAll(const std::string& where, const NodeList& list, const Models& model)
	{
		// Names the list lacks are tried too, and then all three answers must be -1. A node from
		// outside the list shows up as -2.
		for (uint32_t i = 0; i < kNames && fFault.empty(); i++) {
			const std::string name = PoolName(i);
			const long got = PositionOf(list, list.FindNode(name.c_str()));
			const long walked = WalkFind(list, name.c_str());
			const long want = ModelFind(model, name);
			if (got != walked || got != want)
				Fault(where + ": FindNode(\"" + name + "\") gave " + std::to_string(got) + ", a walk " +
				      std::to_string(walked) + ", the model " + std::to_string(want));
		}
	}

	void CheckAll()
	{
		Compare("sections", fDocument.sections, fSections);
		Compare("loose", fLoose, fLooseModel);
		if (!fFault.empty())
			return;
		LookUpAll("sections", fDocument.sections, fSections);
		LookUpAll("loose", fLoose, fLooseModel);
		// Covers the direct keys of the sections; the children of loose nodes and deeper lists are
		// compared but not looked up.
		for (size_t s = 0; s < fSections.size() && fFault.empty(); s++)
			LookUpAll("keys of " + std::to_string(s), *NodeAt(fDocument.sections, s)->children,
			          fSections[s].children);
		// The document's look-ups, through the first section of a name.
		const std::string section = AnyName();
		const std::string key = AnyName();
		// With two sections of one name, a key held only by the second must not be found.
		const long s = ModelFind(fSections, section);
		const long k = s < 0 ? -1 : ModelFind(fSections[s].children, key);
		if (s >= 0)
			Expect("FindKey", *NodeAt(fDocument.sections, s)->children,
			       fDocument.FindKey(section.c_str(), key.c_str()), k);
		else if (fDocument.FindKey(section.c_str(), key.c_str()) != nullptr)
			Fault("FindKey found a key in a missing section");
	}

	const Chooser& fChoose;
	// fSections mirrors fDocument.sections and fLooseModel mirrors fLoose; an operation that
	// changes one of a pair must change the other before the step ends.
	IniFile fDocument;
	Models fSections;
	NodeList fLoose;
	Models fLooseModel;
	std::ostringstream fLog;
	// Empty means no mismatch so far, so a fault must never be reported with an empty text.
	std::string fFault;
};

} // namespace

// Each call starts from empty trees, so one sequence does not influence the next.
std::string RunAgainstModel(const Chooser& choose, const std::function<bool()>& more, int steps)
{
	Runner runner(choose);
	return runner.Run(more, steps);
}
