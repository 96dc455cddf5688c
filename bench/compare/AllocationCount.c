/* Counts the heap allocations of the whole benchmark process, ours and the other libraries'
 * alike: the C allocator's entry points are replaced by ones that count and pass the call on to
 * the C library's own. Every allocation of C++ goes through malloc as well. */
#include <stddef.h>

#include "AllocationCount.h"

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);

/* A plain load and store, not an atomic increment: the benchmarks allocate on one thread, and
 * the counting must not cost the allocations it counts a locked instruction. */
static unsigned long long allocations;

static void Count(void)
{
	__atomic_store_n(&allocations, __atomic_load_n(&allocations, __ATOMIC_RELAXED) + 1, __ATOMIC_RELAXED);
}

unsigned long long np_allocation_count(void)
{
	return __atomic_load_n(&allocations, __ATOMIC_RELAXED);
}

void* malloc(size_t size)
{
	Count();
	return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
	Count();
	return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
	Count();
	return __libc_realloc(block, size);
}
