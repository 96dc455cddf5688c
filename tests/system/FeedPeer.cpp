/*
 * Listens on a loopback port and answers clients one at a time on a thread of its own. The
 * constructor sets up the sockets and the stop pipe before it starts Serve, which reads a request
 * head, sends the fixed reply, closes the connection and then records the request under fLock.
 * WaitForRequests sleeps on fArrived until enough have been recorded. The destructor wakes Serve
 * through the pipe.
 */
#include "FeedPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace system_test {

FeedPeer::FeedPeer(std::string reply) : fReply(std::move(reply))
{
	fListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	// The port in `address` is 0, so the system picks a free one and getsockname reads it back.
	// When any step fails, fPort stays 0 and no thread starts.
	if (bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
	    listen(fListener, 16) != 0 ||
	    getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || pipe(fStopPipe) != 0)
		return;
	fPort = ntohs(address.sin_port);
	fThread = std::thread([this] { Serve(); });
}

FeedPeer::~FeedPeer()
{
	// The thread is joinable only when the setup succeeded. Joining before the closes below keeps
	// Serve from polling closed descriptors.
	if (fThread.joinable()) {
		char byte = 1;
		if (write(fStopPipe[1], &byte, 1) == 1)
			fThread.join();
		else
			fThread.detach();
	}
	close(fListener);
	close(fStopPipe[0]);
	close(fStopPipe[1]);
}

std::vector<std::string> FeedPeer::WaitForRequests(size_t count, std::chrono::steady_clock::duration timeout)
{
	std::unique_lock<std::mutex> guard(fLock);
	// On a timeout this returns with fewer than `count` requests, so callers check the size.
	fArrived.wait_for(guard, timeout, [&] { return fRequests.size() >= count; });
	return fRequests;
}

void FeedPeer::Serve()
{
	for (;;) {
		// The poll has no time limit; the stop pipe is what ends it, and it wins over a client
		// waiting at the same moment.
		pollfd entries[2] = {{fListener, POLLIN, 0}, {fStopPipe[0], POLLIN, 0}};
		if (poll(entries, 2, -1) <= 0 || entries[1].revents != 0)
			return;
		int client = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
		if (client < 0)
			continue;
		std::string request;
		char buffer[1024];
		// A head ends with an empty line; each read is bounded, so a silent client costs a second.
		while (request.find("\n\n") == std::string::npos && request.find("\r\n\r\n") == std::string::npos) {
			pollfd entry = {client, POLLIN, 0};
			if (poll(&entry, 1, 1000) <= 0)
				break;
			ssize_t got = recv(client, buffer, sizeof(buffer), 0);
			if (got <= 0)
				break;
			// The search runs over all the text so far, so an empty line split between two reads
			// is still found.
			request.append(buffer, size_t(got));
		}
		// MSG_NOSIGNAL keeps a client that has already left from ending the test with SIGPIPE.
		send(client, fReply.data(), fReply.size(), MSG_NOSIGNAL);
		close(client);
		std::lock_guard<std::mutex> guard(fLock);
		fRequests.push_back(request);
		fArrived.notify_all();
	}
}

} // namespace system_test
