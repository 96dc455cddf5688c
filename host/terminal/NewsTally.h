// What the terminal says of the sounds that the items play: how many news an item has had since
// it last asked for attention ("3 new"), and when the bell rings: once for a burst of sounds, a
// sound that follows the one before within kBurst being part of the same burst. Pure, used on
// one thread.
#pragma once

#include <SupportDefs.h>

#include <chrono>
#include <map>

namespace DeskbarHost {

class NewsTally {
public:
	using Clock = std::chrono::steady_clock;
	static constexpr Clock::duration kBurst = std::chrono::seconds(2);

	// A sound of `item` at `now`: whether it starts a burst (and so rings the bell).
	bool Sound(int32 item, Clock::time_point now);
	// The item's news so far.
	int32 News(int32 item) const;
	// The item no longer asks for attention: its news have been seen.
	void Seen(int32 item) { fNews.erase(item); }

private:
	std::map<int32, int32> fNews;
	bool fHeard = false;
	Clock::time_point fLast;
};

} // namespace DeskbarHost
