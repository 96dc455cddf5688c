/*
 * Asks the fault point before each heap request; NewText turns a null block into the engine's
 * exception, and DuplicateText builds on it.
 */
#include "IniMemory.h"

#include "IniFile.h"

#include <cstring>

namespace IniMemory {

using IniFaults::Fail;
using IniFaults::Point;

void OutOfMemory()
{
	throw IniFile::EInsufficientMemory();
}

void* AllocateBlock(size_t size)
{
	if (Fail(Point::Allocation))
		return nullptr;
	return std::malloc(size == 0 ? 1 : size);
}

void* GrowBlock(void* block, size_t size)
{
	if (Fail(Point::Allocation))
		return nullptr;
	return std::realloc(block, size);
}

char* NewText(size_t length)
{
	char* text = static_cast<char*>(AllocateBlock(length + 1));
	if (text == nullptr)
		OutOfMemory();
	return text;
}

char* DuplicateText(const char* text)
{
	size_t length = std::strlen(text);
	char* copy = NewText(length);
	// Copying length + 1 bytes brings the terminator along: "abc" moves four bytes.
	std::memcpy(copy, text, length + 1);
	return copy;
}

const char* TextOrEmpty(const char* text)
{
	return text != nullptr ? text : "";
}

} // namespace IniMemory
