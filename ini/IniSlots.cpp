#include "IniSlots.h"

#include "IniFile.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

using IniSlots::Kind;

struct Slot {
	Slot* next;
};

// Objects of exactly this size take slots; a derived class comes from the heap.
constexpr std::array<std::size_t, 2> kSlotSizes = {sizeof(IniNode), sizeof(NodeList)};
static_assert(sizeof(IniNode) >= sizeof(Slot) && sizeof(NodeList) >= sizeof(Slot));

// Slots a block holds, taken from the heap at once.
constexpr std::size_t kBlockSlots = 256;
// Slots that move between a thread and the stock at a time.
constexpr std::size_t kBatch = 128;
// Beyond this many free slots a thread passes a batch on to the stock.
constexpr std::size_t kMostKept = 4 * kBatch;

// A chain of free slots with its count.
struct Chain {
	Slot* head = nullptr;
	std::size_t count = 0;

	void Push(Slot* slot)
	{
		slot->next = head;
		head = slot;
		count++;
	}

	Slot* Pop()
	{
		Slot* slot = head;
		head = slot->next;
		count--;
		return slot;
	}

	// Moves up to n slots from the front of from to the front of this chain.
	void TakeFrom(Chain& from, std::size_t n)
	{
		for (std::size_t i = 0; i < n && from.head != nullptr; i++)
			Push(from.Pop());
	}
};

// The slots that no thread holds, and every block ever taken, so that the blocks stay reachable.
struct Stock {
	std::mutex lock;
	// Guarded by lock.
	std::array<Chain, 2> free;
	void* blocks = nullptr;
};

Stock gStock;

// A thread's own slots. Plain data, valid until the thread is gone.
struct Cache {
	Chain free;
	// The thread's closer will pass the slots to the stock when it ends.
	bool armed = false;
	// The thread is ending: what it gives back goes straight to the stock.
	bool closed = false;
};

constinit thread_local std::array<Cache, 2> tCaches{};

// Passes the thread's slots to the stock when the thread ends. Objects that other
// thread-locals or statics release after it go to the stock as well.
struct Closer {
	bool live = false;

	~Closer()
	{
		std::lock_guard<std::mutex> guard(gStock.lock);
		for (std::size_t kind = 0; kind < tCaches.size(); kind++) {
			Cache& cache = tCaches[kind];
			gStock.free[kind].TakeFrom(cache.free, cache.free.count);
			cache.closed = true;
		}
	}
};

thread_local Closer tCloser;

std::size_t IndexOf(Kind kind)
{
	return kind == Kind::Node ? 0 : 1;
}

void Arm(Cache& cache)
{
	if (cache.armed)
		return;
	cache.armed = true;
	// The first use of the closer on this thread has it destroyed when the thread ends.
	tCloser.live = true;
}

// Fills the thread's empty chain from the stock, or from a new block. False when the heap is
// exhausted.
bool Refill(std::size_t kind, Chain& chain)
{
	std::lock_guard<std::mutex> guard(gStock.lock);
	Chain& stock = gStock.free[kind];
	if (stock.head != nullptr) {
		chain.TakeFrom(stock, kBatch);
		return true;
	}
	const std::size_t size = kSlotSizes[kind];
	// The block's first slot links it to the blocks before it.
	char* block = static_cast<char*>(std::malloc(size * (kBlockSlots + 1)));
	if (block == nullptr)
		return false;
	*reinterpret_cast<void**>(block) = gStock.blocks;
	gStock.blocks = block;
	// Pushed from the back, so that nodes made one after another lie side by side.
	for (std::size_t i = kBlockSlots; i > 0; i--)
		chain.Push(reinterpret_cast<Slot*>(block + i * size));
	return true;
}

void Release(std::size_t kind, void* object)
{
	Slot* slot = static_cast<Slot*>(object);
	Cache& cache = tCaches[kind];
	if (cache.closed) {
		std::lock_guard<std::mutex> guard(gStock.lock);
		gStock.free[kind].Push(slot);
		return;
	}
	Arm(cache);
	cache.free.Push(slot);
	if (cache.free.count > kMostKept) {
		std::lock_guard<std::mutex> guard(gStock.lock);
		gStock.free[kind].TakeFrom(cache.free, kBatch);
	}
}

} // namespace

void* IniSlots::Take(Kind kind, std::size_t size) noexcept
{
	const std::size_t index = IndexOf(kind);
	if (size != kSlotSizes[index])
		return ::operator new(size, std::nothrow);
	Cache& cache = tCaches[index];
	if (cache.closed) {
		std::lock_guard<std::mutex> guard(gStock.lock);
		Chain& stock = gStock.free[index];
		return stock.head != nullptr ? stock.Pop() : ::operator new(size, std::nothrow);
	}
	Arm(cache);
	if (cache.free.head == nullptr && !Refill(index, cache.free))
		return nullptr;
	return cache.free.Pop();
}

void IniSlots::Give(Kind kind, void* object, std::size_t size) noexcept
{
	if (object == nullptr)
		return;
	const std::size_t index = IndexOf(kind);
	if (size != kSlotSizes[index]) {
		::operator delete(object);
		return;
	}
	Release(index, object);
}

void IniSlots::GiveUnsized(Kind kind, void* object) noexcept
{
	// Whatever the object's class, its room is at least a slot of the kind, so it can serve as
	// one from now on, whether it was a slot or came from the heap.
	if (object != nullptr)
		Release(IndexOf(kind), object);
}
