// A function of the test's own on one of the platform's seams (a HostHook), which records each
// call, installed for the recorder's lifetime.
//
// The recorder installs its function on the seam when it is made and removes it when it goes, and
// the seam's Remove waits for the calls in flight, so no call reaches a recorder that has gone.
// Being installed last, it answers the seam's calls (or hears them with every other function)
// until it is removed. Calls may come from any thread.
//
//   HookRecorder<SoundHost::SinkHook, std::string> beeps(SoundHost::Sinks(),
//           [](const char* name) { return name; });
//   HookRecorder<RosterHost::BrowserLaunchHook, std::string> launches(RosterHost::BrowserLaunches(),
//           [](const char* url, const BMessage*) { return url; }, status_t(B_OK));
#pragma once

#include <HostHook.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

template <typename Seam, typename Record> class HookRecorder {
public:
	// `toRecord` makes one call's record from the call's arguments; the function answers each call
	// with `answer`, which a seam whose calls return nothing goes without.
	template <typename ToRecord, typename... Answer>
	HookRecorder(Seam& seam, ToRecord toRecord, Answer... answer) : fSeam(seam)
	{
		static_assert(sizeof...(Answer) <= 1, "a hook gives one answer");
		fToken = seam.Install(
		        typename Seam::Function([this, toRecord = std::move(toRecord), answer...](auto... arguments) {
			        Record record = toRecord(arguments...);
			        {
				        std::lock_guard<std::mutex> guard(fLock);
				        fRecords.push_back(std::move(record));
			        }
			        fChanged.notify_all();
			        return (answer, ...);
		        }));
	}
	~HookRecorder() { Remove(); }
	HookRecorder(const HookRecorder&) = delete;
	HookRecorder& operator=(const HookRecorder&) = delete;

	// Takes the function off the seam now, once no call of it is running; the records stay.
	void Remove() { fSeam.Remove(fToken); }

	// The records of the calls so far, in the order they came.
	std::vector<Record> Records() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fRecords;
	}

	size_t Count() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fRecords.size();
	}

	// True once `condition` holds for the records so far, checked now and again after each call,
	// within `timeout`. It runs on a copy of the records without the recorder's lock, so it may
	// itself wait for what the calling thread holds (a window's lock, say).
	template <typename Condition>
	bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
	{
		const auto deadline = std::chrono::steady_clock::now() + timeout;
		std::unique_lock<std::mutex> guard(fLock);
		for (;;) {
			const std::vector<Record> records = fRecords;
			guard.unlock();
			if (condition(records))
				return true;
			guard.lock();
			if (!fChanged.wait_until(guard, deadline, [&] { return fRecords.size() != records.size(); }))
				return false;
		}
	}

private:
	Seam& fSeam;
	// Set once in the constructor, before any test code can call Remove.
	int32 fToken = 0;
	mutable std::mutex fLock;
	mutable std::condition_variable fChanged;
	// Guarded by fLock.
	std::vector<Record> fRecords;
};
