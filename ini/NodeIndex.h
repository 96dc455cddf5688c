// The index beside a long node list, private to the engine's files: a hash table of the list's
// nodes by name, so that FindNode costs the same at any length of the list.
//
// Of the nodes of one name the table marks the first, at which a look-up stops. When that node
// leaves the list (Remove takes the head), the next look-up of the name finds the first of the
// others by a walk from the head, which costs that node's position, and marks it.
//
// A table is trusted only while its list is as the index last left it: the same head, tail and
// count, and no name changed nor node destroyed by hand anywhere since. SetName, CopyStr on any
// field but the node's own value, node assignment and the destruction of a node by anything but
// its list's Clear count as such changes (Unsettle). An untrusted table is never read: the next
// look-up makes it again from the links, and Add and Remove leave it alone until then.
//
// Memory for the table is taken outside the engine's allocation fault point: an index that cannot
// be made or grown is dropped, and the list is searched from its start until one can be made.
#pragma once

#include "IniFile.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class NodeIndex {
public:
	// Lists from this count on are indexed.
	static constexpr int32_t kIndexFrom = 12;

	static uint32_t Hash(const char* name);

	// A name may have changed, or a listed node may have been destroyed: no table is trusted
	// until it has been made again.
	static void Unsettle();

	// While one lives, the thread is destroying the nodes of a list whose index is gone, which
	// unsettles nothing.
	class Clearing {
	public:
		Clearing();
		~Clearing();
		Clearing(const Clearing&) = delete;
		Clearing& operator=(const Clearing&) = delete;
		static bool Now();
	};

	// Indexes every node chained from list.head into list.fIndex, dropping any index it had; the
	// list is left without one when memory for it is short.
	static void Make(const NodeList& list);
	// Frees list.fIndex.
	static void Drop(const NodeList& list);

	// Whether the table may be trusted for list.
	bool InSync(const NodeList& list) const
	{
		return list.head == fHead && list.tail == fTail && list.count == fCount && Unsettled() == fSettled;
	}
	// The table is true for list as it is now.
	void Saw(const NodeList& list);

	// The first node of list named name (whose hash is Hash(name)), or null. The list is in sync.
	IniNode* Find(const NodeList& list, const char* name, uint32_t hash) const;
	// node, whose name hashes to hash, has just been appended at the tail of a list in sync. False
	// when the table could not grow: the caller drops the index.
	bool Appended(IniNode* node, uint32_t hash);
	// node, the head of a list in sync, has just been removed from it.
	void RemovedHead(const IniNode* node);

private:
	NodeIndex() = default;
	~NodeIndex();

	// A slot's tag: taken, the first node of its name, and six bits of the name's hash.
	static constexpr uint8_t kTaken = 0x80;
	static constexpr uint8_t kFirst = 0x40;
	static uint8_t TagOf(uint32_t hash) { return kTaken | static_cast<uint8_t>(hash >> 26); }

	size_t Home(uint32_t hash) const { return hash & (fCapacity - 1); }
	size_t Next(size_t slot) const { return (slot + 1) & (fCapacity - 1); }
	bool Reserve(size_t size);
	bool Rehash(size_t capacity);
	// Puts node in as appended; the table has room for it.
	void Insert(IniNode* node, uint32_t hash);
	static uint64_t Unsettled();
	// Marks are set by look-ups, which are const; atomic access keeps two that run at once on one
	// unchanged document from racing.
	uint8_t LoadTag(size_t slot) const
	{
		return std::atomic_ref<uint8_t>(fTags[slot]).load(std::memory_order_relaxed);
	}
	void StoreTag(size_t slot, uint8_t tag) const
	{
		std::atomic_ref<uint8_t>(fTags[slot]).store(tag, std::memory_order_relaxed);
	}

	// One block: fCapacity node pointers, then fCapacity tags. A power of two.
	IniNode** fNodes = nullptr;
	uint8_t* fTags = nullptr;
	size_t fCapacity = 0;
	size_t fSize = 0;
	// What the index last saw of its list, and the count of unsettling changes then.
	const IniNode* fHead = nullptr;
	const IniNode* fTail = nullptr;
	int32_t fCount = 0;
	uint64_t fSettled = 0;
};
