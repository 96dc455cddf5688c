// Socket helpers for tests that stand in for a server, or talk to one, on the loopback address or
// at a path of the test's own. Every wait in them is bounded; none of them owns a socket beyond
// the call, except where said.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <string>

namespace loopback {

// A listening socket on the loopback address of `family` (AF_INET: 127.0.0.1, AF_INET6: ::1) at a
// port the system picks, which `*port` receives; -1 when none could be made. The caller closes it.
// A backlog of 0 holds one connection that nobody accepts and leaves later ones unanswered.
int Listen(int backlog, int* port, int family = AF_INET);

// A port of 127.0.0.1 on which nothing listens: bound once and released, so that a connect to it
// is refused.
int ClosedPort();

// A socket connected to 127.0.0.1:`port`, or -1 when the connect failed. The caller closes it.
int Connect(int port);

// What the peer sent up to the empty line that ends an HTTP head ("\n\n" or "\r\n\r\n"), or what
// came before the peer stopped sending, `limit` passed or `stopFd` (when not -1) became readable.
std::string ReadRequest(int fd, std::chrono::milliseconds limit = std::chrono::seconds(5), int stopFd = -1);

// Everything the peer sends until it closes, or what came before `limit` passed.
std::string ReadUntilClosed(int fd, std::chrono::milliseconds limit = std::chrono::seconds(5));

// Sends all of `bytes`, or as much as the peer takes before it goes; never raises SIGPIPE.
// True when everything was sent.
bool SendAll(int fd, const std::string& bytes);

// A Unix domain socket bound at `path` while it lives, and listening when asked: a server's live
// socket, or, not listening, the file that a server which died left behind. The file stays when
// the socket goes.
class UnixSocket {
public:
	UnixSocket(const std::string& path, bool listening);
	~UnixSocket() { Close(); }
	UnixSocket(const UnixSocket&) = delete;
	UnixSocket& operator=(const UnixSocket&) = delete;

	// False when the socket could not be bound (or made to listen).
	bool Bound() const { return fFd >= 0; }
	void Close();

private:
	int fFd = -1;
};

} // namespace loopback
