// A hook of the test's own that records each call, installed for the recorder's lifetime.
//
// `Set` is the seam's pair of "install this hook, hand back the one it replaces", a function
// `Hook Set(Hook)` whose Hook is a std::function; the recorder installs its hook when it is made
// and puts the one it replaced back when it goes. Calls may come from any thread.
//
//   HookRecorder<set_system_beep_sink, std::string> beeps([](const char* name) { return name; });
//   HookRecorder<set_browser_launch_hook, std::string> launches(
//           [](const char* url, const BMessage*) { return url; }, status_t(B_OK));
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace hook_recorder {

// The hook type of an installing function `Hook (*)(Hook)`.
template <typename Setter> struct HookOf;
template <typename Hook> struct HookOf<Hook (*)(Hook)> {
	using Type = Hook;
};

} // namespace hook_recorder

template <auto Set, typename Record> class HookRecorder {
public:
	using Hook = typename hook_recorder::HookOf<decltype(Set)>::Type;

	// `toRecord` makes one call's record from the call's arguments; the hook answers each call
	// with `answer`, which a hook that returns nothing goes without.
	template <typename ToRecord, typename... Answer>
	explicit HookRecorder(ToRecord toRecord, Answer... answer)
	{
		static_assert(sizeof...(Answer) <= 1, "a hook gives one answer");
		fPrevious = Set(Hook([this, toRecord = std::move(toRecord), answer...](auto... arguments) {
			Record record = toRecord(arguments...);
			{
				std::lock_guard<std::mutex> guard(fLock);
				fRecords.push_back(std::move(record));
			}
			return (answer, ...);
		}));
	}
	~HookRecorder() { Set(std::move(fPrevious)); }
	HookRecorder(const HookRecorder&) = delete;
	HookRecorder& operator=(const HookRecorder&) = delete;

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

private:
	Hook fPrevious;
	mutable std::mutex fLock;
	// Guarded by fLock.
	std::vector<Record> fRecords;
};
