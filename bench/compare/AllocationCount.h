/* The count of heap allocations (malloc, calloc, realloc, and every new through them) that the
 * process has made so far. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

unsigned long long np_allocation_count(void);

#ifdef __cplusplus
}
#endif
