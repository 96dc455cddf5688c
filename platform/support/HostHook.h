// One seam through which the program hosting the platform in this process (the Deskbar host, a
// test) plugs into it: the functions installed for one kind of call, each known by a token. Every
// seam of the platform is one of these (SoundHost.h, RosterHost.h, InterfaceHost.h, NetHost.h).
//
// Installing, removing and calling are safe from any thread. A function is called with no lock of
// the seam held, so it may call back into the platform or install and remove other functions.
// Removing waits until no call of the removed function is running, so that what the function
// captured may go as soon as Remove returns.
#pragma once

#include <SupportDefs.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

template <typename Signature> class HostHook;

template <typename Result, typename... Args> class HostHook<Result(Args...)> {
public:
	typedef std::function<Result(Args...)> Function;
	// What CallLast returns: the function's result, or nothing when no function is installed;
	// for a function without a result, whether one was called.
	typedef std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> Outcome;

	HostHook() = default;
	HostHook(const HostHook&) = delete;
	HostHook& operator=(const HostHook&) = delete;

	// Installs `function` after those installed before and returns its token, never 0. An empty
	// function installs nothing and returns 0.
	int32 Install(Function function)
	{
		if (!function)
			return 0;
		auto entry = std::make_shared<Entry>();
		entry->function = std::move(function);
		std::lock_guard<std::mutex> guard(fLock);
		int32 token = fNextToken++;
		fEntries.emplace_back(token, std::move(entry));
		return token;
	}

	// Takes out the function of `token`, then waits until no call of it is running. A token of 0,
	// or one removed already, changes nothing. Never call it from inside that function, which
	// would wait for itself.
	void Remove(int32 token)
	{
		std::shared_ptr<Entry> entry;
		{
			std::lock_guard<std::mutex> guard(fLock);
			auto found = std::find_if(fEntries.begin(), fEntries.end(),
			                          [token](const auto& installed) { return installed.first == token; });
			if (found == fEntries.end())
				return;
			entry = std::move(found->second);
			fEntries.erase(found);
		}
		entry->Retire();
	}

	// Calls the function installed last of those still installed: one host answers the call,
	// and a test that installs its own for a while takes over from the host until it removes it.
	Outcome CallLast(Args... args)
	{
		std::vector<std::shared_ptr<Entry>> entries = Installed();
		for (auto entry = entries.rbegin(); entry != entries.rend(); entry++) {
			// One that is being removed gives way to the one before it.
			if (!(*entry)->Enter())
				continue;
			Leaving leaving{**entry};
			if constexpr (std::is_void_v<Result>) {
				(*entry)->function(std::forward<Args>(args)...);
				return true;
			} else {
				return Outcome((*entry)->function(std::forward<Args>(args)...));
			}
		}
		return Outcome();
	}

	// Calls every installed function, oldest first, each with the same arguments.
	void CallEach(Args... args)
	{
		for (const std::shared_ptr<Entry>& entry : Installed()) {
			if (!entry->Enter())
				continue;
			Leaving leaving{*entry};
			entry->function(args...);
		}
	}

	// Keeps one function installed for its own lifetime.
	class Scoped {
	public:
		Scoped(HostHook& hook, Function function) : fHook(hook), fToken(hook.Install(std::move(function))) {}
		~Scoped() { fHook.Remove(fToken); }
		Scoped(const Scoped&) = delete;
		Scoped& operator=(const Scoped&) = delete;

		int32 Token() const { return fToken; }

	private:
		HostHook& fHook;
		const int32 fToken;
	};

private:
	// One installed function. The seam holds it while it is installed, and every running call
	// holds it too, so that removing it can wait for those calls without holding the seam's lock.
	struct Entry {
		Function function;
		std::mutex lock;
		std::condition_variable idle;
		// Guarded by lock.
		int32 calls = 0;
		bool removed = false;

		bool Enter()
		{
			std::lock_guard<std::mutex> guard(lock);
			if (removed)
				return false;
			calls++;
			return true;
		}

		void Leave()
		{
			std::lock_guard<std::mutex> guard(lock);
			if (--calls == 0)
				idle.notify_all();
		}

		void Retire()
		{
			std::unique_lock<std::mutex> guard(lock);
			removed = true;
			idle.wait(guard, [this] { return calls == 0; });
		}
	};

	struct Leaving {
		Entry& entry;
		~Leaving() { entry.Leave(); }
	};

	// A copy of the installed functions, oldest first, so that calls run without the seam's lock.
	std::vector<std::shared_ptr<Entry>> Installed()
	{
		std::vector<std::shared_ptr<Entry>> entries;
		std::lock_guard<std::mutex> guard(fLock);
		entries.reserve(fEntries.size());
		for (const auto& installed : fEntries)
			entries.push_back(installed.second);
		return entries;
	}

	std::mutex fLock;
	// Guarded by fLock, oldest first.
	int32 fNextToken = 1;
	std::vector<std::pair<int32, std::shared_ptr<Entry>>> fEntries;
};
