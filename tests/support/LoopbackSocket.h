// Socket helpers for the test peers that stand in for the feed's site or proxy on 127.0.0.1.
// Header-only; tests find it on the include path that np_add_test gives them.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace loopback {

// A listening socket on 127.0.0.1 at a port the system picks, which `*port` receives; -1 when
// none could be made. The caller closes it.
inline int Listen(int backlog, int* port)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) < 0 || listen(fd, backlog) < 0 ||
	    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
		if (fd >= 0)
			close(fd);
		return -1;
	}
	*port = ntohs(address.sin_port);
	return fd;
}

// What the peer sent up to the empty line that ends a request, or what came before it stopped
// sending or `limit` passed.
inline std::string ReadRequest(int fd, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
	std::string request;
	auto deadline = std::chrono::steady_clock::now() + limit;
	while (request.find("\n\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
		pollfd entry{fd, POLLIN, 0};
		if (poll(&entry, 1, 50) != 1)
			continue;
		char buffer[1024];
		ssize_t count = read(fd, buffer, sizeof(buffer));
		if (count <= 0)
			break;
		request.append(buffer, static_cast<size_t>(count));
	}
	return request;
}

// Sends all of `bytes`, or as much as the peer takes before it goes.
inline void SendAll(int fd, const std::string& bytes)
{
	size_t sent = 0;
	while (sent < bytes.size()) {
		ssize_t count = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
		if (count <= 0)
			return;
		sent += static_cast<size_t>(count);
	}
}

} // namespace loopback
