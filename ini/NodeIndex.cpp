#include "NodeIndex.h"

#include "IniFaults.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using IniFaults::Fail;
using IniFaults::Point;

// Ordinals take 31 bits of a tag; a list that has seen this many appends is indexed afresh.
constexpr uint32_t kOrdinals = UINT32_C(1) << 31;
constexpr uint32_t kFirst = 1;

// The table is kept at most this full (a fraction of 8), and grows by half when it would be fuller:
// linear probing stays short, and a table costs about 23 bytes a node.
constexpr size_t kMostEighths = 7;
constexpr size_t kLeastCapacity = 16;

bool SameName(const IniNode* a, const IniNode* b)
{
	return a->name != nullptr && b->name != nullptr && std::strcmp(a->name, b->name) == 0;
}

// Marks are set by const look-ups, which may run side by side on one document that no one
// changes; the other fields of an entry are only written while the list is being changed.
uint32_t LoadTag(uint32_t& tag)
{
	return std::atomic_ref<uint32_t>(tag).load(std::memory_order_relaxed);
}

void StoreTag(uint32_t& tag, uint32_t value)
{
	std::atomic_ref<uint32_t>(tag).store(value, std::memory_order_relaxed);
}

} // namespace

uint32_t NodeIndex::Hash(const char* name)
{
	// FNV-1a over the bytes, then a finalizer, so that names that differ only in their last bytes
	// ("Key000123", "Key000124") still spread over the whole table.
	uint64_t hash = UINT64_C(0xcbf29ce484222325);
	if (name != nullptr) {
		for (const unsigned char* at = reinterpret_cast<const unsigned char*>(name); *at != 0; at++)
			hash = (hash ^ *at) * UINT64_C(0x100000001b3);
	}
	hash ^= hash >> 33;
	hash *= UINT64_C(0xff51afd7ed558ccd);
	hash ^= hash >> 33;
	return static_cast<uint32_t>(hash);
}

NodeIndex::~NodeIndex()
{
	std::free(fEntries);
}

void NodeIndex::Make(const NodeList& list)
{
	Drop(list);
	NodeIndex* index = Fail(Point::Index) ? nullptr : new (std::nothrow) NodeIndex(&list);
	if (index == nullptr)
		return;
	list.fIndex = index;
	if (!index->Reserve(static_cast<size_t>(std::max<int32_t>(list.count, 0)))) {
		Drop(list);
		return;
	}
	for (IniNode* node = list.head; node != nullptr; node = node->next) {
		// A node linked in by hand may still have its entry in the list it came from.
		if (node->fHolder != nullptr)
			node->fHolder->fIndex->Forget(node);
		if (!index->Appended(node)) {
			Drop(list);
			return;
		}
	}
	index->Saw(list);
}

void NodeIndex::Drop(const NodeList& list)
{
	NodeIndex* index = list.fIndex;
	if (index == nullptr)
		return;
	for (size_t slot = 0; slot < index->fCapacity; slot++) {
		IniNode* node = index->fEntries[slot].node;
		if (node != nullptr && node->fHolder == &list)
			node->fHolder = nullptr;
	}
	list.fIndex = nullptr;
	delete index;
}

void NodeIndex::MoveTo(NodeList& to)
{
	NodeIndex* index = to.fIndex;
	if (index == nullptr)
		return;
	index->fList = &to;
	for (size_t slot = 0; slot < index->fCapacity; slot++) {
		if (IniNode* node = index->fEntries[slot].node)
			node->fHolder = &to;
	}
}

bool NodeIndex::InSync(const NodeList& list) const
{
	return list.head == fHead && list.tail == fTail && list.count == fCount;
}

void NodeIndex::Saw(const NodeList& list)
{
	fHead = list.head;
	fTail = list.tail;
	fCount = list.count;
}

IniNode* NodeIndex::Find(const char* name, uint32_t hash) const
{
	if (fCapacity == 0)
		return nullptr;
	Entry* best = nullptr;
	uint32_t bestTag = 0;
	for (size_t slot = Home(hash); fEntries[slot].node != nullptr; slot = Next(slot)) {
		Entry& entry = fEntries[slot];
		if (entry.hash != hash || entry.node->name == nullptr || std::strcmp(entry.node->name, name) != 0)
			continue;
		const uint32_t tag = LoadTag(entry.tag);
		if (tag & kFirst)
			return entry.node;
		if (best == nullptr || tag < bestTag) {
			best = &entry;
			bestTag = tag;
		}
	}
	if (best == nullptr)
		return nullptr;
	// The first node of the name has left: the least of the others is first now, and is marked so
	// that the next look-up stops at it.
	StoreTag(best->tag, bestTag | kFirst);
	return best->node;
}

bool NodeIndex::Appended(IniNode* node)
{
	if (fNextOrdinal >= kOrdinals || !Reserve(fSize + 1))
		return false;
	Insert(node, Hash(node->name), fNextOrdinal++);
	node->fHolder = fList;
	return true;
}

void NodeIndex::Forget(IniNode* node)
{
	const size_t slot = Locate(node, Hash(node->name));
	if (slot < fCapacity)
		Erase(slot);
	node->fHolder = nullptr;
}

void NodeIndex::Renamed(IniNode* node, const char* oldName)
{
	const size_t slot = Locate(node, Hash(oldName));
	if (slot >= fCapacity)
		return;
	// The entry goes before the new one comes, so the table needs no more room.
	Insert(node, Hash(node->name), Erase(slot));
}

size_t NodeIndex::Home(uint32_t hash) const
{
	return static_cast<size_t>((static_cast<uint64_t>(hash) * fCapacity) >> 32);
}

size_t NodeIndex::Next(size_t slot) const
{
	return slot + 1 < fCapacity ? slot + 1 : 0;
}

bool NodeIndex::Reserve(size_t size)
{
	if (size * 8 <= fCapacity * kMostEighths)
		return true;
	size_t capacity = std::max(kLeastCapacity, fCapacity + fCapacity / 2);
	while (size * 8 > capacity * kMostEighths)
		capacity += capacity / 2;
	return Rehash(capacity);
}

bool NodeIndex::Rehash(size_t capacity)
{
	Entry* entries = Fail(Point::Index) ? nullptr : static_cast<Entry*>(std::calloc(capacity, sizeof(Entry)));
	if (entries == nullptr)
		return false;
	Entry* old = fEntries;
	const size_t oldCapacity = fCapacity;
	fEntries = entries;
	fCapacity = capacity;
	// Entries keep their marks: the first node of each name stays the first.
	for (size_t from = 0; from < oldCapacity; from++) {
		if (old[from].node == nullptr)
			continue;
		size_t slot = Home(old[from].hash);
		while (fEntries[slot].node != nullptr)
			slot = Next(slot);
		fEntries[slot] = old[from];
	}
	std::free(old);
	return true;
}

void NodeIndex::Insert(IniNode* node, uint32_t hash, uint32_t ordinal)
{
	Entry* marked = nullptr;
	bool named = false;
	size_t slot = Home(hash);
	for (; fEntries[slot].node != nullptr; slot = Next(slot)) {
		Entry& entry = fEntries[slot];
		if (entry.hash == hash && SameName(entry.node, node)) {
			named = true;
			if (entry.tag & kFirst)
				marked = &entry;
		}
	}
	Entry& entry = fEntries[slot];
	entry = {node, hash, ordinal << 1};
	if (!named) {
		entry.tag |= kFirst;
	} else if (marked != nullptr && (marked->tag >> 1) > ordinal) {
		// A node renamed to a name that only later nodes had is the first of it now.
		marked->tag &= ~kFirst;
		entry.tag |= kFirst;
	}
	// Of a name whose first node has left, no entry is marked: the next look-up finds the first.
	fSize++;
}

size_t NodeIndex::Locate(const IniNode* node, uint32_t hash) const
{
	if (fCapacity == 0)
		return fCapacity;
	for (size_t slot = Home(hash); fEntries[slot].node != nullptr; slot = Next(slot)) {
		if (fEntries[slot].node == node)
			return slot;
	}
	for (size_t slot = 0; slot < fCapacity; slot++) {
		if (fEntries[slot].node == node)
			return slot;
	}
	return fCapacity;
}

uint32_t NodeIndex::Erase(size_t slot)
{
	const uint32_t ordinal = fEntries[slot].tag >> 1;
	// Later entries of the run move back into the hole unless that would put them before their
	// home slot, so that no run is ever broken.
	size_t hole = slot;
	for (size_t next = Next(hole); fEntries[next].node != nullptr; next = Next(next)) {
		const size_t home = Home(fEntries[next].hash);
		const size_t fromHome = (next + fCapacity - home) % fCapacity;
		const size_t fromHole = (next + fCapacity - hole) % fCapacity;
		if (fromHome >= fromHole) {
			fEntries[hole] = fEntries[next];
			hole = next;
		}
	}
	fEntries[hole] = Entry{};
	fSize--;
	return ordinal;
}
