/*
 * Runs a scripted TCP server: an acceptor thread hands each connection to a thread of its own,
 * which reads one request, waits as its script says and sends the pieces. The script, the requests
 * and the open descriptors are shared under fLock. Stopping takes two signals, the flag for
 * threads waiting on fChanged and the eventfd for threads blocked in poll.
 */
#include "HttpPeer.h"

#include "LoopbackSocket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace loopback {

namespace {

using namespace std::chrono_literals;

// How long a request may take to come, and the longest a connection is held: past these a peer
// whose test has gone wrong still lets its threads end.
constexpr auto kRequestLimit = 5s;
constexpr auto kHoldLimit = 60s;

} // namespace

HttpPeer::Script HttpPeer::Reply(std::string reply)
{
	Script script;
	script.pieces.push_back({0ms, std::move(reply)});
	return script;
}

HttpPeer::HttpPeer(Script script) : fScript(std::move(script))
{
	fStop = eventfd(0, EFD_CLOEXEC);
	fListener = Listen(16, &fPort);
	if (fStop < 0 || fListener < 0) {
		fPort = 0;
		return;
	}
	fAcceptor = std::thread([this] { Serve(); });
}

HttpPeer::~HttpPeer()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fStopping = true;
		// A send to a client that reads nothing more could otherwise wait for ever.
		for (int fd : fOpen)
			shutdown(fd, SHUT_RDWR);
	}
	fChanged.notify_all();
	if (fStop >= 0) {
		// Nothing reads the eventfd back, so after this one write it stays readable for every
		// poll, present or later.
		uint64_t one = 1;
		while (write(fStop, &one, sizeof(one)) < 0 && errno == EINTR) {
		}
	}
	if (fAcceptor.joinable())
		fAcceptor.join();
	// The acceptor is joined first because it adds to fConnections; from then on the vector no
	// longer changes.
	for (std::thread& connection : fConnections)
		connection.join();
	if (fListener >= 0)
		close(fListener);
	if (fStop >= 0)
		close(fStop);
}

void HttpPeer::SetScript(Script script)
{
	std::lock_guard<std::mutex> guard(fLock);
	fScript = std::move(script);
}

size_t HttpPeer::Connections()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fAccepted;
}

std::vector<std::string> HttpPeer::Requests()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fRequests;
}

std::vector<std::string> HttpPeer::WaitForRequests(size_t count, std::chrono::milliseconds timeout)
{
	std::unique_lock<std::mutex> guard(fLock);
	fChanged.wait_for(guard, timeout, [&] { return fRequests.size() >= count; });
	return fRequests;
}

void HttpPeer::Serve()
{
	for (;;) {
		pollfd entries[2] = {{fListener, POLLIN, 0}, {fStop, POLLIN, 0}};
		int ready = poll(entries, 2, -1);
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready < 0 || entries[1].revents != 0)
			return;
		int fd = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
		if (fd < 0)
			continue;
		Script script;
		{
			std::lock_guard<std::mutex> guard(fLock);
			fAccepted++;
			fOpen.insert(fd);
			// The connection keeps this copy, so a later SetScript does not alter an answer under
			// way.
			script = fScript;
		}
		fChanged.notify_all();
		fConnections.emplace_back([this, fd, script = std::move(script)] { Answer(fd, script); });
	}
}

void HttpPeer::Answer(int fd, const Script& script)
{
	if (script.closeAtOnce) {
		Close(fd);
		return;
	}
	std::string request = ReadRequest(fd, kRequestLimit, fStop);
	std::unique_lock<std::mutex> guard(fLock);
	// A request cut short by the time limit or by stopping is recorded as well, even when empty.
	fRequests.push_back(std::move(request));
	fChanged.notify_all();
	auto stopping = [this] { return fStopping; };
	// This connection's request is already counted, so the default of 1 passes at once; with 2,
	// the first connection waits here for the second one's request.
	fChanged.wait_for(guard, kHoldLimit,
	                  [&] { return fStopping || fRequests.size() >= script.holdUntilRequests; });
	for (const Piece& piece : script.pieces) {
		// The timed wait is the pause itself: it runs out and gives false, or stopping ends it
		// early and the remaining pieces are dropped.
		if (fChanged.wait_for(guard, piece.pauseBefore, stopping))
			break;
		// A send can block, so the lock is released to let other connections go on and the
		// destructor reach its shutdown.
		guard.unlock();
		bool sent = SendAll(fd, piece.bytes);
		guard.lock();
		if (!sent)
			break;
	}
	if (script.neverClose)
		fChanged.wait_for(guard, kHoldLimit, stopping);
	guard.unlock();
	Close(fd);
}

void HttpPeer::Close(int fd)
{
	// Under the lock, so that the destructor never shuts down a number that has been reused.
	std::lock_guard<std::mutex> guard(fLock);
	fOpen.erase(fd);
	close(fd);
}

} // namespace loopback
