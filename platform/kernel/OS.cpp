/*
 * Runs threads as detached pthreads and adds a sleep and a monotonic clock. Spawning enters a
 * record in one process-wide table and starts a pthread that parks in ThreadEntry until
 * resume_thread or wait_for_thread sets its resumed flag. When the function returns, ThreadEntry
 * stores the result in the record and wakes the waiters. One mutex guards the table, and one
 * condition variable announces both resuming and ending, so each waiter rechecks its own flag.
 */
#include <OS.h>

#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct ThreadRecord {
	thread_func function = nullptr;
	void* data = nullptr;
	std::string name;
	int32 priority = B_NORMAL_PRIORITY;
	bool resumed = false;
	bool done = false;
	// Meaningful only once done is true; ThreadEntry sets both under the table's lock.
	status_t exitValue = 0;
	pthread_t handle{};
};

// Threads are found by id, never by pointer: a record outlives its thread for a while, so that
// wait_for_thread can still hand out the exit value of a thread that has just ended.
struct ThreadTable {
	std::mutex lock;
	std::condition_variable changed;
	std::map<thread_id, std::shared_ptr<ThreadRecord>> threads;
	std::deque<thread_id> ended;
	// Counts up from 1, which leaves negative values free for errors and for "no id yet".
	thread_id nextId = 1;
};

ThreadTable& Table()
{
	static ThreadTable* table = new ThreadTable; // never destroyed: threads may outlive main
	return *table;
}

// When a 257th thread ends, the record of the one that ended first is dropped, and its id becomes
// unknown.
constexpr size_t kEndedRecordsKept = 256;

thread_local thread_id sCurrentThread = -1;

void* ThreadEntry(void* argument)
{
	thread_id id = static_cast<thread_id>(reinterpret_cast<intptr_t>(argument));
	ThreadTable& table = Table();
	std::shared_ptr<ThreadRecord> record;
	{
		std::unique_lock<std::mutex> guard(table.lock);
		// The record is there already, since spawn_thread inserts it before creating the pthread.
		record = table.threads[id];
		table.changed.wait(guard, [&] { return record->resumed; });
	}
	sCurrentThread = id;
	// Runs with the lock released, so the function may itself spawn, resume or wait for threads.
	status_t result = record->function(record->data);
	{
		std::lock_guard<std::mutex> guard(table.lock);
		record->done = true;
		record->exitValue = result;
		table.ended.push_back(id);
		while (table.ended.size() > kEndedRecordsKept) {
			table.threads.erase(table.ended.front());
			table.ended.pop_front();
		}
	}
	// Waiters for different threads share this condition, so waking just one could wake the wrong
	// one.
	table.changed.notify_all();
	return nullptr;
}

} // namespace

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data)
{
	if (function == nullptr)
		return B_BAD_VALUE;
	ThreadTable& table = Table();
	auto record = std::make_shared<ThreadRecord>();
	record->function = function;
	record->data = data;
	record->name = name != nullptr ? name : "";
	record->priority = priority;
	thread_id id;
	{
		std::lock_guard<std::mutex> guard(table.lock);
		id = table.nextId++;
		table.threads[id] = record;
	}
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	// Nobody joins these threads: wait_for_thread relies on the record instead, and the system
	// frees a thread's resources when it ends.
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	// The id travels inside the pointer value itself, so there is no argument memory to keep alive
	// or free.
	int error = pthread_create(&record->handle, &attributes, ThreadEntry,
	                           reinterpret_cast<void*>(static_cast<intptr_t>(id)));
	pthread_attr_destroy(&attributes);
	if (error != 0) {
		std::lock_guard<std::mutex> guard(table.lock);
		table.threads.erase(id);
		return B_NO_MORE_THREADS;
	}
	// The system keeps 15 bytes of a thread's name; our table keeps all of it.
	char shortName[16];
	// strncpy adds no zero when the name fills the space: of a 20-byte name it copies 15 bytes,
	// and the next line ends them.
	std::strncpy(shortName, record->name.c_str(), sizeof(shortName) - 1);
	shortName[sizeof(shortName) - 1] = '\0';
	pthread_setname_np(record->handle, shortName);
	return id;
}

status_t resume_thread(thread_id thread)
{
	ThreadTable& table = Table();
	{
		std::lock_guard<std::mutex> guard(table.lock);
		auto found = table.threads.find(thread);
		// An ended thread can't be resumed, even while its record is still kept for
		// wait_for_thread.
		if (found == table.threads.end() || found->second->done)
			return B_BAD_THREAD_ID;
		if (found->second->resumed)
			return B_BAD_THREAD_STATE;
		found->second->resumed = true;
	}
	table.changed.notify_all();
	return B_OK;
}

status_t wait_for_thread(thread_id thread, status_t* exitValue)
{
	ThreadTable& table = Table();
	std::unique_lock<std::mutex> guard(table.lock);
	auto found = table.threads.find(thread);
	if (found == table.threads.end())
		return B_BAD_THREAD_ID;
	// The wait below releases the lock, and the table may drop the record meanwhile; this
	// reference keeps the exit value readable.
	std::shared_ptr<ThreadRecord> record = found->second;
	if (!record->resumed) {
		// Waiting for a suspended thread starts it, so that the wait can end.
		record->resumed = true;
		table.changed.notify_all();
	}
	// Returns at once for a thread that has already ended, and several callers may wait for the
	// same one.
	table.changed.wait(guard, [&] { return record->done; });
	if (exitValue != nullptr)
		*exitValue = record->exitValue;
	return B_OK;
}

thread_id find_thread(const char* name)
{
	ThreadTable& table = Table();
	std::lock_guard<std::mutex> guard(table.lock);
	if (name == nullptr) {
		if (sCurrentThread < 0) {
			// A thread we did not start (main, a library's): give it an id from our own
			// sequence, so that it can never equal the id of a thread we spawn.
			auto record = std::make_shared<ThreadRecord>();
			char shortName[16] = "";
			pthread_getname_np(pthread_self(), shortName, sizeof(shortName));
			record->name = shortName;
			record->resumed = true;
			record->handle = pthread_self();
			sCurrentThread = table.nextId++;
			table.threads[sCurrentThread] = record;
		}
		return sCurrentThread;
	}
	// The map is ordered by id, so of several live threads with one name the lowest id wins.
	// Suspended threads count as live.
	for (const auto& [id, record] : table.threads) {
		if (!record->done && record->name == name)
			return id;
	}
	return B_NAME_NOT_FOUND;
}

status_t get_thread_name(thread_id thread, char* buffer, size_t size)
{
	// A size of zero must stop here, because size - 1 would wrap around to a huge count.
	if (buffer == nullptr || size == 0)
		return B_BAD_VALUE;
	ThreadTable& table = Table();
	std::lock_guard<std::mutex> guard(table.lock);
	auto found = table.threads.find(thread);
	if (found == table.threads.end())
		return B_BAD_THREAD_ID;
	std::strncpy(buffer, found->second->name.c_str(), size - 1);
	buffer[size - 1] = '\0';
	return B_OK;
}

int32 get_thread_priority(thread_id thread)
{
	ThreadTable& table = Table();
	std::lock_guard<std::mutex> guard(table.lock);
	auto found = table.threads.find(thread);
	if (found == table.threads.end())
		return B_BAD_THREAD_ID;
	// The number stored at spawning, or B_NORMAL_PRIORITY for a thread that find_thread entered.
	return found->second->priority;
}

status_t snooze(bigtime_t microseconds)
{
	if (microseconds > 0)
		std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
	return B_OK;
}

bigtime_t system_time()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	// Nanoseconds are cut down to whole microseconds: 2 s and 1500999 ns give 2001500.
	return static_cast<bigtime_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
