// A bounded wait for a condition that no event announces: it is checked again and again until it
// holds or the time is up, so that a hang fails the test instead of stalling the run.
#pragma once

#include <chrono>
#include <thread>

// True once `condition` holds, false when it still does not after `limit`. It looks again every
// `interval`: a condition that asks another process (an X server, say) may want a longer one.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds interval = std::chrono::milliseconds(1))
{
	const auto end = std::chrono::steady_clock::now() + limit;
	while (!condition()) {
		if (std::chrono::steady_clock::now() > end)
			return false;
		std::this_thread::sleep_for(interval);
	}
	return true;
}
