// Paces what peers ask of the tray's views: each peer may ask for a burst of a few things at once
// and then a few a second, as a person's clicks come; what comes faster is refused, so that no
// peer can make a view start work without end or push a person's own clicks out of the tray's
// queue. Any thread.
#pragma once

#include <SupportDefs.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace DeskbarHost {

class Pacer {
public:
	// At most `burst` at once, then one every `interval`; peers beyond `peers` are forgotten,
	// the one heard of longest ago first (it starts again with a full burst).
	Pacer(int32 burst, std::chrono::milliseconds interval, size_t peers = 64);

	// Whether `peer` may ask once more now; a refusal does not count against it.
	bool Allow(const std::string& peer);

private:
	struct Bucket {
		double tokens = 0;
		std::chrono::steady_clock::time_point filled;
	};

	const double fBurst;
	const std::chrono::duration<double> fInterval;
	const size_t fPeers;
	std::mutex fLock;
	// Guarded by fLock.
	std::map<std::string, Bucket> fBuckets;
	std::deque<std::string> fOrder;
};

} // namespace DeskbarHost
