// A scriptable stand-in on 127.0.0.1 for the HTTP servers the system talks to (the feed's site, a
// proxy). It serves each connection on a thread of its own, by the script in force when the
// connection came: what to send and in how many pieces, when to close, or never to answer. It
// records every request it reads (the bytes up to the empty line that ends the head).
//
// Every wait in it is bounded, and the destructor stops it: it wakes every pause and hold, shuts
// down the connections still open and returns once all its threads have ended.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

class HttpPeer {
public:
	struct Piece {
		std::chrono::milliseconds pauseBefore{0};
		std::string bytes{};
	};

	struct Script {
		// Close each connection as soon as it is accepted, reading nothing.
		bool closeAtOnce = false;
		// Sent once the request has come, one write a piece.
		std::vector<Piece> pieces{};
		// After the last piece keep the connection open until the peer stops instead of closing
		// it; with no pieces, a peer that never answers.
		bool neverClose = false;
		// Answer no connection before this many requests have come, so that clients overlap.
		size_t holdUntilRequests = 1;
	};

	// A script that sends `reply` whole once the request has come, then closes.
	static Script Reply(std::string reply);

	explicit HttpPeer(Script script);
	explicit HttpPeer(std::string reply) : HttpPeer(Reply(std::move(reply))) {}
	~HttpPeer();
	HttpPeer(const HttpPeer&) = delete;
	HttpPeer& operator=(const HttpPeer&) = delete;

	// 0 when the peer could not listen.
	int Port() const { return fPort; }

	// Serves the connections that come from now on by `script`.
	void SetScript(Script script);
	void SetReply(std::string reply) { SetScript(Reply(std::move(reply))); }

	// The connections accepted so far.
	size_t Connections();
	// The requests read so far, in the order they were read.
	std::vector<std::string> Requests();
	// Waits until `count` requests have been read or `timeout` passed; the requests so far.
	std::vector<std::string> WaitForRequests(size_t count,
	                                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
	void Serve();
	void Answer(int fd, const Script& script);
	void Close(int fd);

	// Constant after construction.
	int fListener = -1;
	int fPort = 0;
	// Readable once the peer stops, waking every poll of its threads.
	int fStop = -1;
	std::thread fAcceptor;
	// Touched by the acceptor only, until the destructor has joined it.
	std::vector<std::thread> fConnections;

	// Guarded by fLock.
	std::mutex fLock;
	std::condition_variable fChanged;
	Script fScript;
	size_t fAccepted = 0;
	std::vector<std::string> fRequests;
	// The connections not yet closed, shut down when the peer stops.
	std::set<int> fOpen;
	bool fStopping = false;
};

} // namespace loopback
