/*
 * Resolves a host, tries its addresses in turn and then sends and receives over the socket that
 * connected. Connect turns its time limit into one absolute deadline on the system_time clock,
 * shared by all the addresses, and ConnectTo connects without blocking so that poll can enforce
 * it. The descriptor ends up in fSocket, where a negative value means not connected; sending,
 * receiving and waiting check that first.
 */
#include <NetEndpoint.h>

#include <NetHost.h>
#include <OS.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace {

// Milliseconds for poll(), rounded up so that a short wait never turns into a busy loop.
int PollMilliseconds(bigtime_t microseconds)
{
	if (microseconds <= 0)
		return 0;
	// 1 and 1000 microseconds both give 1 millisecond, 1001 gives 2.
	bigtime_t milliseconds = (microseconds + 999) / 1000;
	return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

// Waits for `events` on `fd` until `deadline` (B_INFINITE_TIMEOUT: none). True when they came.
bool WaitFor(int fd, short events, bigtime_t deadline)
{
	for (;;) {
		int timeout = -1;
		// Worked out anew on each turn, so that a wait interrupted by signals doesn't start its
		// full time again.
		if (deadline != B_INFINITE_TIMEOUT)
			timeout = PollMilliseconds(deadline - system_time());
		pollfd entry{fd, events, 0};
		int result = poll(&entry, 1, timeout);
		// poll also reports errors and hang-ups, so true means the descriptor is ready, not that
		// it is healthy.
		if (result > 0)
			return true;
		if (result == 0)
			return false;
		if (errno != EINTR)
			return false;
	}
}

bigtime_t DeadlineAfter(bigtime_t timeout)
{
	if (timeout == B_INFINITE_TIMEOUT)
		return B_INFINITE_TIMEOUT;
	bigtime_t now = system_time();
	// Compares by subtraction because now + timeout could overflow; a sum that doesn't fit becomes
	// no deadline.
	return timeout > B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + timeout;
}

// Connects one socket to one address, giving up at `deadline`. The socket, or -1 with the
// status in `status`.
int ConnectTo(const addrinfo& address, bigtime_t deadline, status_t* status)
{
	int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
	                address.ai_protocol);
	if (fd < 0) {
		*status = B_ERROR;
		return -1;
	}
	int result;
	do
		result = connect(fd, address.ai_addr, address.ai_addrlen);
	while (result < 0 && errno == EINTR);
	if (result < 0 && errno == EINPROGRESS) {
		if (!WaitFor(fd, POLLOUT, deadline)) {
			close(fd);
			*status = B_TIMED_OUT;
			return -1;
		}
		int error = 0;
		socklen_t length = sizeof(error);
		// A socket turns writable when its connect fails as well; SO_ERROR tells the outcome, with
		// 0 for connected.
		if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
			error = errno;
		result = error == 0 ? 0 : -1;
	}
	if (result < 0) {
		close(fd);
		*status = B_ERROR;
		return -1;
	}
	// Only the connect is bounded here; sends and receives block (receives up to their timeout).
	int flags = fcntl(fd, F_GETFL);
	fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
	*status = B_OK;
	return fd;
}

} // namespace

BNetEndpoint::BNetEndpoint(int type) : fType(type), fTimeout(B_INFINITE_TIMEOUT) {}

BNetEndpoint::~BNetEndpoint()
{
	Close();
}

status_t BNetEndpoint::InitCheck() const
{
	return fType == SOCK_STREAM || fType == SOCK_DGRAM ? B_OK : B_BAD_VALUE;
}

status_t BNetEndpoint::Connect(const char* host, int port)
{
	if (InitCheck() != B_OK)
		return B_NO_INIT;
	// Comes before the argument checks, so even a call that returns B_BAD_VALUE drops the previous
	// connection.
	Close();
	if (host == nullptr || *host == '\0' || port < 1 || port > 65535)
		return B_BAD_VALUE;

	std::string name = host;
	// The hooks get pointers to the name and port resolved below, and so can replace either.
	NetHost::Redirects().CallEach(host, port, &name, &port);

	// Taken before the lookup: of a ten second limit, a lookup of three seconds leaves seven for
	// connecting.
	bigtime_t deadline = DeadlineAfter(fConnectTimeout);
	addrinfo hints{};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = fType;
	hints.ai_flags = AI_NUMERICSERV;
	addrinfo* addresses = nullptr;
	if (getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0)
		return B_NAME_NOT_FOUND;

	status_t status = B_ERROR;
	for (addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
		if (deadline != B_INFINITE_TIMEOUT && system_time() >= deadline) {
			status = B_TIMED_OUT;
			break;
		}
		fSocket = ConnectTo(*address, deadline, &status);
		// A refused address leads on to the next; a timeout ends the search, since the deadline is
		// common to them all.
		if (fSocket >= 0 || status == B_TIMED_OUT)
			break;
	}
	freeaddrinfo(addresses);
	return fSocket >= 0 ? B_OK : status;
}

ssize_t BNetEndpoint::Send(const void* buffer, size_t size, int flags)
{
	if (fSocket < 0)
		return B_NO_INIT;
	const char* bytes = static_cast<const char*>(buffer);
	size_t sent = 0;
	while (sent < size) {
		ssize_t result = send(fSocket, bytes + sent, size - sent, flags | MSG_NOSIGNAL);
		if (result < 0) {
			if (errno == EINTR)
				continue;
			// The error replaces the count, so the caller doesn't learn how many bytes went out
			// before it.
			return B_IO_ERROR;
		}
		sent += static_cast<size_t>(result);
	}
	return static_cast<ssize_t>(sent);
}

ssize_t BNetEndpoint::Receive(void* buffer, size_t size, int flags)
{
	if (fSocket < 0)
		return B_NO_INIT;
	// Without a timeout this wait is skipped and recv itself blocks.
	if (fTimeout != B_INFINITE_TIMEOUT && WaitForReadable(fTimeout) != B_OK)
		return B_TIMED_OUT;
	for (;;) {
		ssize_t result = recv(fSocket, buffer, size, flags);
		if (result >= 0)
			return result;
		if (errno != EINTR)
			return B_IO_ERROR;
	}
}

status_t BNetEndpoint::WaitForReadable(bigtime_t timeout) const
{
	if (fSocket < 0)
		return B_NO_INIT;
	return WaitFor(fSocket, POLLIN, DeadlineAfter(timeout)) ? B_OK : B_TIMED_OUT;
}

void BNetEndpoint::Close()
{
	if (fSocket >= 0) {
		close(fSocket);
		// Marks the endpoint unconnected and keeps a second Close from closing a descriptor number
		// the system has since reused.
		fSocket = -1;
	}
}

void BNetEndpoint::SetTimeout(bigtime_t timeout)
{
	// A negative timeout counts as zero: Receive then takes only what is already there.
	fTimeout = timeout < 0 ? 0 : timeout;
}

void BNetEndpoint::SetConnectTimeout(bigtime_t timeout)
{
	// With zero the deadline has passed before the first address is tried, so a host that resolves
	// gives B_TIMED_OUT.
	fConnectTimeout = timeout < 0 ? 0 : timeout;
}
