// Network kit: a TCP (or UDP) endpoint over the system's sockets, IPv4 and IPv6.
#pragma once

#include <SupportDefs.h>

#include <sys/socket.h>

class BNetEndpoint {
public:
	// Makes no socket yet: the address family is only known once Connect has resolved the host.
	explicit BNetEndpoint(int type = SOCK_STREAM);
	// Closes the connection, if any.
	~BNetEndpoint();
	BNetEndpoint(const BNetEndpoint&) = delete;
	BNetEndpoint& operator=(const BNetEndpoint&) = delete;

	// B_OK for a stream or datagram endpoint, B_BAD_VALUE for any other type.
	status_t InitCheck() const;

	// Resolves `host` (a name or a numeric IPv4 or IPv6 address) and connects to the first of its
	// addresses that answers within the connect time limit, which the name lookup counts against
	// but cannot cut short: the resolver's own time limits bound it. B_OK (0) on success; otherwise
	// B_BAD_VALUE for a missing host or a port outside 1 to 65535, B_NAME_NOT_FOUND when the name
	// does not resolve, B_TIMED_OUT when the limit ran out, B_ERROR when every address refused.
	// A previous connection is closed first.
	status_t Connect(const char* host, int port);

	// Sends all `size` bytes, looping over partial writes; a peer that has gone never raises a
	// signal. Returns `size`, or a negative error (B_NO_INIT when not connected, B_IO_ERROR).
	ssize_t Send(const void* buffer, size_t size, int flags = 0);
	// One receive of at most `size` bytes: the count received, 0 when the peer has closed, or a
	// negative error (B_NO_INIT, B_TIMED_OUT when nothing came within the receive timeout,
	// B_IO_ERROR).
	ssize_t Receive(void* buffer, size_t size, int flags = 0);
	// Waits up to `timeout` microseconds (B_INFINITE_TIMEOUT: without limit) until a receive
	// would not block: data has arrived, the peer has closed or the connection has failed.
	// B_OK, B_TIMED_OUT, or B_NO_INIT when not connected.
	status_t WaitForReadable(bigtime_t timeout) const;

	// Closing twice, or an endpoint never connected, is harmless.
	void Close();

	// How long a Receive waits for data; B_INFINITE_TIMEOUT (the default) waits without limit.
	void SetTimeout(bigtime_t timeout);
	// How long a Connect may take in all; ten seconds unless set.
	void SetConnectTimeout(bigtime_t timeout);

	bool IsConnected() const { return fSocket >= 0; }

private:
	int fType;
	int fSocket = -1;
	bigtime_t fTimeout;
	bigtime_t fConnectTimeout = 10000000;
};
