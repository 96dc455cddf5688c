/*
 * Counts sounds per item, while one clock shared by the items separates bursts.
 */
#include "NewsTally.h"

namespace DeskbarHost {

bool NewsTally::Sound(int32 item, Clock::time_point now)
{
	fNews[item]++;
	bool starts = !fHeard || now - fLast > kBurst;
	fHeard = true;
	// Moved by every sound, so steady ones prolong a burst.
	fLast = now;
	return starts;
}

int32 NewsTally::News(int32 item) const
{
	auto found = fNews.find(item);
	return found != fNews.end() ? found->second : 0;
}

} // namespace DeskbarHost
