// Memory for the engine's nodes and lists, private to its files: the class allocators of IniNode
// and NodeList take it from here, so that new and delete work on them as on any class.
//
// The ordinary build hands out slots of one size per kind from blocks of many, instead of one
// heap allocation each. Each thread keeps the slots it gives back for its next nodes; a thread
// that ends, or keeps more than it is likely to need, passes its slots to a stock that every
// thread draws on. Blocks are never returned to the heap: the process keeps the memory that its
// most nodes and lists at one time took. The sanitizer builds take every object from the heap
// instead, so that they still see a node used after delete or never deleted.
#pragma once

#include <cstddef>

namespace IniSlots {

enum class Kind {
	Node,
	List,
};

// Room for an object of size bytes of the kind (a derived class may be larger), or null when
// the heap is exhausted.
void* Take(Kind kind, std::size_t size) noexcept;

// Gives back what Take gave for an object of size bytes.
void Give(Kind kind, void* object, std::size_t size) noexcept;

// Gives back what Take gave when the object's size is not known (a constructor that threw in
// a new-expression of the nothrow form).
void GiveUnsized(Kind kind, void* object) noexcept;

} // namespace IniSlots
