// A stand-in for the feed's site or proxy on 127.0.0.1: it records every request it gets (the
// bytes up to the empty line that ends the head) and answers each with one reply, sent whole.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace system_test {

class FeedPeer {
public:
	explicit FeedPeer(std::string reply);
	~FeedPeer();
	FeedPeer(const FeedPeer&) = delete;
	FeedPeer& operator=(const FeedPeer&) = delete;

	int Port() const { return fPort; }
	// Waits until `count` requests have come; all requests so far.
	std::vector<std::string> WaitForRequests(size_t count, std::chrono::steady_clock::duration timeout);

private:
	void Serve();

	std::string fReply;
	int fListener = -1;
	int fStopPipe[2] = {-1, -1};
	int fPort = 0;
	std::thread fThread;
	std::mutex fLock;
	std::condition_variable fArrived;
	// Guarded by fLock.
	std::vector<std::string> fRequests;
};

} // namespace system_test
