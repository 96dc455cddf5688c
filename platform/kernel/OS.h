// Kernel kit: threads and time.
#pragma once

#include <SupportDefs.h>

typedef int32 (*thread_func)(void* data);

enum {
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
	B_URGENT_PRIORITY = 110,
	B_REAL_TIME_PRIORITY = 120,
};

#define B_OS_NAME_LENGTH 32
#define B_INFINITE_TIMEOUT (9223372036854775807LL)

// Starts nothing: the thread is made suspended and runs `function(data)` once resume_thread is
// called. Returns the new thread's id, or a negative error. The thread's whole name stays
// readable through get_thread_name even where the system keeps only a short prefix of it.
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
// Waits for the thread to end and hands out its exit value. B_BAD_THREAD_ID for an unknown id.
status_t wait_for_thread(thread_id thread, status_t* exitValue);
// The first live thread of that name; the calling thread when name is null (a thread that
// spawn_thread did not start gets an id of its own on first use).
thread_id find_thread(const char* name);
// The whole name given to spawn_thread, cut only to fit `size`.
status_t get_thread_name(thread_id thread, char* buffer, size_t size);
int32 get_thread_priority(thread_id thread);

status_t snooze(bigtime_t microseconds);
// Microseconds since an arbitrary fixed point (monotonic).
bigtime_t system_time();
