/*
 * Gives each object a heap allocation of its own; kind and the released size play no part.
 */
#include "IniSlots.h"

#include <new>

void* IniSlots::Take(Kind, std::size_t size) noexcept
{
	return ::operator new(size, std::nothrow);
}

void IniSlots::Give(Kind, void* object, std::size_t) noexcept
{
	::operator delete(object);
}

void IniSlots::GiveUnsized(Kind, void* object) noexcept
{
	::operator delete(object);
}
