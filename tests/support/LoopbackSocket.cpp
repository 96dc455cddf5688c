/*
 * Makes, connects, reads and writes the stream sockets that tests use on the loopback address, and
 * binds Unix sockets at a path. Both reading functions share one poll loop and differ only in the
 * condition that ends it. Failures come back as -1, false, a short text or an unbound socket,
 * without a test failure being raised here.
 */
#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace loopback {

namespace {

// The loopback address of `family` at `port`, and its length.
socklen_t LoopbackAddress(int family, int port, sockaddr_storage* address)
{
	*address = {};
	if (family == AF_INET6) {
		auto* v6 = reinterpret_cast<sockaddr_in6*>(address);
		v6->sin6_family = AF_INET6;
		v6->sin6_addr = in6addr_loopback;
		v6->sin6_port = htons(uint16_t(port));
		return sizeof(*v6);
	}
	auto* v4 = reinterpret_cast<sockaddr_in*>(address);
	v4->sin_family = AF_INET;
	v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	v4->sin_port = htons(uint16_t(port));
	return sizeof(*v4);
}

// The whole text is searched each time, so an empty line split between two reads is still found.
bool HeadEnded(const std::string& bytes)
{
	return bytes.find("\n\n") != std::string::npos || bytes.find("\r\n\r\n") != std::string::npos;
}

// What the peer sends until `done` holds for it, the peer stops sending, `limit` passes or
// `stopFd` (when not -1) becomes readable.
template <typename Done> std::string ReadUntil(int fd, std::chrono::milliseconds limit, int stopFd, Done done)
{
	std::string bytes;
	const auto deadline = std::chrono::steady_clock::now() + limit;
	while (!done(bytes)) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
		                                                                  std::chrono::steady_clock::now());
		if (left.count() <= 0)
			break;
		pollfd entries[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
		// The remaining time was rounded down, so one millisecond is added: with 1.7 ms left the
		// count is 1 and poll may wait 2, rather than wake before the deadline.
		int ready = poll(entries, stopFd >= 0 ? 2 : 1, int(left.count()) + 1);
		if (ready < 0 && errno == EINTR)
			continue;
		// A stop wins over data that is ready in the same poll.
		if (ready <= 0 || (stopFd >= 0 && entries[1].revents != 0))
			break;
		char buffer[4096];
		ssize_t count = read(fd, buffer, sizeof(buffer));
		if (count <= 0)
			break;
		// One read may bring bytes from beyond the empty line, such as the start of a body; they
		// stay in the result.
		bytes.append(buffer, size_t(count));
	}
	return bytes;
}

} // namespace

int Listen(int backlog, int* port, int family)
{
	int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return -1;
	sockaddr_storage address;
	socklen_t length = LoopbackAddress(family, 0, &address);
	// Binding to port 0 lets the system choose, and only getsockname then tells which port it was.
	if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) < 0 || listen(fd, backlog) < 0 ||
	    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
		close(fd);
		return -1;
	}
	*port = family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
	                           : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
	return fd;
}

int ClosedPort()
{
	int port = 0;
	int fd = Listen(1, &port);
	if (fd >= 0)
		close(fd);
	// This is still 0 when no socket could be made.
	return port;
}

int Connect(int port)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return -1;
	sockaddr_storage address;
	socklen_t length = LoopbackAddress(AF_INET, port, &address);
	if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

std::string ReadRequest(int fd, std::chrono::milliseconds limit, int stopFd)
{
	return ReadUntil(fd, limit, stopFd, HeadEnded);
}

std::string ReadUntilClosed(int fd, std::chrono::milliseconds limit)
{
	// The condition never holds, so only the end of the stream, an error or the time limit ends
	// the reading.
	return ReadUntil(fd, limit, -1, [](const std::string&) { return false; });
}

bool SendAll(int fd, const std::string& bytes)
{
	size_t sent = 0;
	while (sent < bytes.size()) {
		// A send may take only part: after 3 of 10 bytes the next call starts at offset 3 with 7
		// left.
		ssize_t count = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			return false;
		sent += size_t(count);
	}
	return true;
}

UnixSocket::UnixSocket(const std::string& path, bool listening)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	// The path needs room for its terminating null, so one as long as sun_path is refused already,
	// and Bound then gives false.
	if (path.size() >= sizeof(address.sun_path))
		return;
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
	fFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fFd < 0)
		return;
	if (bind(fFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
	    (listening && listen(fFd, 4) != 0))
		Close();
}

void UnixSocket::Close()
{
	if (fFd >= 0)
		close(fFd);
	// With the descriptor reset, the destructor's second Close does not close a number that has
	// since been reused.
	fFd = -1;
}

} // namespace loopback
