// The index beside a long node list, private to the engine's files: a hash table with one entry
// per node, so that FindNode costs the same at any length of the list.
//
// An entry names its node, the hash of the node's name and the node's place in the list (an
// ordinal that grows with every node appended; the list only ever grows at its tail, so ordinals
// keep list order). Of the entries of one name, the one of the first node is marked, so that a
// look-up stops at it; when that node leaves, the look-up finds the least ordinal of the rest.
//
// Every node that has an entry points at its list (IniNode::fHolder), and only such nodes do: a
// node that is destroyed, renamed or added to another list takes its entry out, whether it left
// its list through Remove or by hand. The index also keeps the list's head, tail and count as it
// last saw them; a list whose fields were changed behind it is indexed afresh before the next
// look-up.
//
// Memory for the table is taken outside the engine's allocation fault point: an index that cannot
// be made or grown is dropped, and the list is searched from its start until one can be made.
#pragma once

#include "IniFile.h"

#include <cstddef>
#include <cstdint>

class NodeIndex {
public:
	// Lists from this count on are indexed.
	static constexpr int32_t kIndexFrom = 12;

	static uint32_t Hash(const char* name);

	// Indexes every node chained from list.head into list.fIndex, dropping any index it had. The
	// list is searched from its start when memory for the table is short.
	static void Make(const NodeList& list);
	// Frees list.fIndex and lets its nodes go.
	static void Drop(const NodeList& list);
	// The index of `to`, which has just taken over the nodes of the list that the index was made
	// for, belongs to `to` from now on.
	static void MoveTo(NodeList& to);

	// Whether list's head, tail and count are those the index last saw.
	bool InSync(const NodeList& list) const;
	// What the index has seen of list is its state now.
	void Saw(const NodeList& list);

	// The first node named name (hash Hash(name)), or null.
	IniNode* Find(const char* name, uint32_t hash) const;
	// Takes the entry of node, just appended at the list's tail. False when the table could not
	// grow: the caller drops the index.
	bool Appended(IniNode* node);
	// Takes out node's entry and lets it go: it is destroyed, removed, or moves to another list.
	void Forget(IniNode* node);
	// node, whose name was oldName, has a new name: its entry moves to that name, keeping its place.
	void Renamed(IniNode* node, const char* oldName);

private:
	struct Entry {
		IniNode* node;
		uint32_t hash;
		// The ordinal shifted up by one, the lowest bit marking the first node of its name.
		uint32_t tag;
	};

	explicit NodeIndex(const NodeList* list) : fList(list) {}
	~NodeIndex();

	size_t Home(uint32_t hash) const;
	size_t Next(size_t slot) const;
	bool Reserve(size_t size);
	bool Rehash(size_t capacity);
	// Puts an entry in without looking for the node; the table has room for it.
	void Insert(IniNode* node, uint32_t hash, uint32_t ordinal);
	// The slot of node's entry, looked for under hash, or over the whole table when the name was
	// changed behind the index; the capacity when there is none.
	size_t Locate(const IniNode* node, uint32_t hash) const;
	// Takes the entry at slot out and gives its ordinal.
	uint32_t Erase(size_t slot);

	const NodeList* fList;
	Entry* fEntries = nullptr;
	size_t fCapacity = 0;
	size_t fSize = 0;
	uint32_t fNextOrdinal = 0;
	// What the index last saw of its list.
	const IniNode* fHead = nullptr;
	const IniNode* fTail = nullptr;
	int32_t fCount = 0;
};
