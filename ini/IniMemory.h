// The engine's allocation helpers, private to its files. Every block and object of the engine is
// made through them, so that a test build can make any one of them fail (IniFaults.h); a failure
// throws IniFile::EInsufficientMemory, never returns null.
#pragma once

#include "IniFaults.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace IniMemory {

[[noreturn]] void OutOfMemory();

// A malloc block of size bytes (one byte for 0, since malloc(0) may return null, which must not
// read as exhaustion); null when the allocation fails.
void* AllocateBlock(size_t size);
// realloc through the fault point; null (block untouched) when the allocation fails.
void* GrowBlock(void* block, size_t size);

// An object from new, owned by the caller.
template <class T, class... Args> T* Create(Args&&... args)
{
	if (IniFaults::Fail(IniFaults::Point::Allocation))
		OutOfMemory();
	// A constructor that throws hands the memory back through the nothrow delete.
	T* object = new (std::nothrow) T(std::forward<Args>(args)...);
	if (object == nullptr)
		OutOfMemory();
	return object;
}

struct FreeBlock {
	void operator()(void* block) const { std::free(block); }
};
// A malloc text released with free.
using TextPtr = std::unique_ptr<char, FreeBlock>;

// An uninitialised malloc text with room for length characters and a terminator.
char* NewText(size_t length);
// A malloc copy of the NUL-terminated text.
char* DuplicateText(const char* text);

// The text, or "" for null.
const char* TextOrEmpty(const char* text);

} // namespace IniMemory
