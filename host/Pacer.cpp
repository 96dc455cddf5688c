/*
 * Limits each peer with a bucket of tokens that refills with time, up to the burst; one allowed
 * request costs one token.
 */
#include "Pacer.h"

#include <algorithm>

namespace DeskbarHost {

Pacer::Pacer(int32 burst, std::chrono::milliseconds interval, size_t peers)
    : fBurst(double(std::max<int32>(burst, 1))), fInterval(interval), fPeers(std::max<size_t>(peers, 1))
{
}

bool Pacer::Allow(const std::string& peer)
{
	auto now = std::chrono::steady_clock::now();
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fBuckets.find(peer);
	if (found == fBuckets.end()) {
		if (fOrder.size() >= fPeers) {
			fBuckets.erase(fOrder.front());
			fOrder.pop_front();
		}
		fOrder.push_back(peer);
		found = fBuckets.emplace(peer, Bucket{fBurst, now}).first;
	}
	Bucket& bucket = found->second;
	double earned = std::chrono::duration<double>(now - bucket.filled) / fInterval;
	bucket.tokens = std::min(fBurst, bucket.tokens + earned);
	// Fractions are kept after a refusal: two waits of half an interval add up to one token.
	bucket.filled = now;
	if (bucket.tokens < 1)
		return false;
	bucket.tokens -= 1;
	return true;
}

} // namespace DeskbarHost
