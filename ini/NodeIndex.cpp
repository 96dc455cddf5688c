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
constexpr size_t kLeastCapacity = 16;

bool SameName(const IniNode* a, const IniNode* b)
{
	return a->name != nullptr && b->name != nullptr && std::strcmp(a->name, b->name) == 0;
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
		if (!index->Appended(node)) {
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

bool NodeIndex::InSync(const NodeList& list) const
{
	return list.head == fHead && list.tail == fTail && list.count == fCount &&
	       gUnsettled.load(std::memory_order_relaxed) == fSettled;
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

bool NodeIndex::Appended(IniNode* node)
{
	if (!Reserve(fSize + 1))
		return false;
	Insert(node, Hash(node->name));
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

// Marks are set by look-ups, which are const; atomic access keeps two that run at once on one
// unchanged document from racing.
uint8_t NodeIndex::LoadTag(size_t slot) const
{
	return std::atomic_ref<uint8_t>(fTags[slot]).load(std::memory_order_relaxed);
}

void NodeIndex::StoreTag(size_t slot, uint8_t tag) const
{
	std::atomic_ref<uint8_t>(fTags[slot]).store(tag, std::memory_order_relaxed);
}
