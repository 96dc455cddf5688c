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

// Counts the changes that no table can follow; a table made after the last one may be trusted.
std::atomic<uint64_t> gUnsettled{0};
thread_local int tClearing = 0;

// The table is kept at most this full (in eighths) and doubles when it would be fuller: probing
// stays short, and a table costs 9 bytes a slot, 10 to 20 bytes a node.
constexpr size_t kMostEighths = 7;
constexpr size_t kLeastCapacity = 32;

bool SameName(const IniNode* a, const IniNode* b)
{
	return a->name != nullptr && b->name != nullptr && std::strcmp(a->name, b->name) == 0;
}

} // namespace

uint32_t NodeIndex::Hash(const char* name)
{
	// Eight bytes at a time, the last eight overlapping the word before them, each word
	// multiplied in; then a finalizer, so that names that differ only in their last bytes
	// ("Key000123", "Key000124") still spread over the whole table.
	const size_t length = name != nullptr ? std::strlen(name) : 0;
	const auto load = [name](size_t at, size_t bytes) {
		uint64_t word = 0;
		std::memcpy(&word, name + at, bytes);
		return word;
	};
	uint64_t hash = UINT64_C(0x9e3779b97f4a7c15) ^ length;
	const auto mix = [&hash](uint64_t word) {
		hash = (hash ^ word) * UINT64_C(0xff51afd7ed558ccd);
		hash ^= hash >> 32;
	};
	if (length >= 8) {
		for (size_t at = 0; at + 8 < length; at += 8)
			mix(load(at, 8));
		mix(load(length - 8, 8));
	} else if (length >= 4) {
		mix(load(0, 4) | load(length - 4, 4) << 32);
	} else if (length > 0) {
		mix(load(0, 1) | load(length / 2, 1) << 8 | load(length - 1, 1) << 16);
	}
	hash ^= hash >> 33;
	hash *= UINT64_C(0xc4ceb9fe1a85ec53);
	hash ^= hash >> 33;
	return static_cast<uint32_t>(hash);
}

void NodeIndex::Unsettle()
{
	gUnsettled.fetch_add(1, std::memory_order_relaxed);
}

NodeIndex::Clearing::Clearing()
{
	tClearing++;
}

NodeIndex::Clearing::~Clearing()
{
	tClearing--;
}

bool NodeIndex::Clearing::Now()
{
	return tClearing > 0;
}

NodeIndex::~NodeIndex()
{
	std::free(fNodes);
}

void NodeIndex::Make(const NodeList& list)
{
	Drop(list);
	NodeIndex* index = Fail(Point::Index) ? nullptr : new (std::nothrow) NodeIndex;
	if (index == nullptr)
		return;
	index->fSettled = gUnsettled.load(std::memory_order_relaxed);
	if (!index->Reserve(static_cast<size_t>(std::max<int32_t>(list.count, 0)))) {
		delete index;
		return;
	}
	for (IniNode* node = list.head; node != nullptr; node = node->next) {
		if (!index->Appended(node, Hash(node->name))) {
			delete index;
			return;
		}
	}
	index->Saw(list);
	list.fIndex = index;
}

void NodeIndex::Drop(const NodeList& list)
{
	delete list.fIndex;
	list.fIndex = nullptr;
}

uint64_t NodeIndex::Unsettled()
{
	return gUnsettled.load(std::memory_order_relaxed);
}

void NodeIndex::Saw(const NodeList& list)
{
	fHead = list.head;
	fTail = list.tail;
	fCount = list.count;
}

IniNode* NodeIndex::Find(const NodeList& list, const char* name, uint32_t hash) const
{
	const uint8_t tag = TagOf(hash);
	bool named = false;
	for (size_t slot = Home(hash);; slot = Next(slot)) {
		const uint8_t at = LoadTag(slot);
		if (!(at & kTaken))
			break;
		if ((at & ~kFirst) != tag)
			continue;
		IniNode* node = fNodes[slot];
		if (node->name == nullptr || std::strcmp(node->name, name) != 0)
			continue;
		if (at & kFirst)
			return node;
		named = true;
	}
	if (!named)
		return nullptr;
	// The first node of the name has left the list: the first of the others is found by a walk
	// and marked, so that the next look-up stops at it.
	for (IniNode* node = list.head; node != nullptr; node = node->next) {
		if (node->name == nullptr || std::strcmp(node->name, name) != 0)
			continue;
		for (size_t slot = Home(hash); LoadTag(slot) & kTaken; slot = Next(slot)) {
			if (fNodes[slot] == node) {
				StoreTag(slot, LoadTag(slot) | kFirst);
				break;
			}
		}
		return node;
	}
	return nullptr;
}

bool NodeIndex::Appended(IniNode* node, uint32_t hash)
{
	if (!Reserve(fSize + 1))
		return false;
	Insert(node, hash);
	return true;
}

void NodeIndex::RemovedHead(const IniNode* node)
{
	size_t hole = Home(Hash(node->name));
	while ((fTags[hole] & kTaken) && fNodes[hole] != node)
		hole = Next(hole);
	if (!(fTags[hole] & kTaken))
		return;
	// Later slots of the run move back into the hole unless that would put them before their
	// home slot, so that no run is ever broken.
	const size_t mask = fCapacity - 1;
	for (size_t next = Next(hole); fTags[next] & kTaken; next = Next(next)) {
		const size_t home = Home(Hash(fNodes[next]->name));
		if (((next - home) & mask) >= ((next - hole) & mask)) {
			fNodes[hole] = fNodes[next];
			fTags[hole] = fTags[next];
			hole = next;
		}
	}
	fNodes[hole] = nullptr;
	fTags[hole] = 0;
	fSize--;
}

bool NodeIndex::Reserve(size_t size)
{
	if (size * 8 <= fCapacity * kMostEighths)
		return true;
	size_t capacity = std::max(kLeastCapacity, 2 * fCapacity);
	while (size * 8 > capacity * kMostEighths)
		capacity *= 2;
	return Rehash(capacity);
}

bool NodeIndex::Rehash(size_t capacity)
{
	void* block = Fail(Point::Index) ? nullptr : std::calloc(capacity, sizeof(IniNode*) + 1);
	if (block == nullptr)
		return false;
	IniNode** oldNodes = fNodes;
	const uint8_t* oldTags = fTags;
	const size_t oldCapacity = fCapacity;
	fNodes = static_cast<IniNode**>(block);
	fTags = reinterpret_cast<uint8_t*>(fNodes + capacity);
	fCapacity = capacity;
	// Slots keep their marks: the first node of each name stays the first.
	for (size_t from = 0; from < oldCapacity; from++) {
		if (!(oldTags[from] & kTaken))
			continue;
		size_t slot = Home(Hash(oldNodes[from]->name));
		while (fTags[slot] & kTaken)
			slot = Next(slot);
		fNodes[slot] = oldNodes[from];
		fTags[slot] = oldTags[from];
	}
	std::free(oldNodes);
	return true;
}

void NodeIndex::Insert(IniNode* node, uint32_t hash)
{
	const uint8_t tag = TagOf(hash);
	bool named = false;
	size_t slot = Home(hash);
	for (; fTags[slot] & kTaken; slot = Next(slot)) {
		if ((fTags[slot] & ~kFirst) == tag && SameName(fNodes[slot], node))
			named = true;
	}
	fNodes[slot] = node;
	// An appended node is the first of its name only when no other has it.
	fTags[slot] = named ? tag : static_cast<uint8_t>(tag | kFirst);
	fSize++;
}
