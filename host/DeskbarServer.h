// The host's end of the Deskbar socket: one thread serves every connection at once, from its event
// loop (EventLoop.h) over non-blocking sockets. Each connection has its own deadline and byte limit, and a
// limited number stay open, so that no number of slow or idle peers holds up a well-behaved one
// for longer than its own request takes. A peer of another user gets a refusal (status
// B_PERMISSION_DENIED) and a line on standard error; a peer that sends garbage is dropped with a
// line on standard error; one that sends too little within the time limit, or that is pushed out
// by newer peers, is dropped silently.
//
// One host serves a folder: a lock file beside the socket, held for the server's life, keeps a
// second one out before it binds, and the socket is removed at the end only while it is still the
// one this server made.
#pragma once

#include <SupportDefs.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>

#include "EventLoop.h"

class BMessage;

namespace DeskbarHost {

// The most connections open at once; a newer one pushes out the one that has been idle longest.
inline constexpr size_t kDeskbarMaxConnections = 64;
// The largest request (the flattened message) a connection may send; a larger one is dropped as
// soon as its frame's header announces it.
inline constexpr size_t kDeskbarMaxRequestBytes = 256 * 1024;

class DeskbarServer {
public:
	// Called on the server's thread, one request at a time; fills the reply (a kDeskbarReply
	// message).
	typedef std::function<void(const BMessage& request, BMessage* reply)> RequestHandler;

	DeskbarServer() = default;
	~DeskbarServer();
	DeskbarServer(const DeskbarServer&) = delete;
	DeskbarServer& operator=(const DeskbarServer&) = delete;

	// Makes the private folder, takes the folder's lock, listens in it and starts the thread.
	// Errors of prepare_private_folder and listen_deskbar_socket; B_NAME_IN_USE when another
	// host holds the lock or answers at the socket.
	status_t Start(const std::string& folder, const std::string& socketPath, RequestHandler handler);
	// Ends the thread, after the request in hand (whose handler may watch Stopping), closes every
	// connection, removes the socket when it is still this server's and lets the lock go.
	void Stop();
	// True from the moment Stop is called; any thread.
	bool Stopping() const { return fStopping.load(); }

private:
	struct Connection {
		int fd = -1;
		pid_t pid = 0;
		EventLoop::Id watch = 0;
		// Ends the connection when the whole exchange is not over in time.
		EventLoop::Id deadline = 0;
		// When a byte last moved, to find the one idle longest.
		bigtime_t lastActivity = 0;
		// The request frame so far.
		std::string input;
		// The reply frame once there is one, and how much of it has gone.
		std::string output;
		size_t written = 0;
		bool answered = false;
	};

	// The loop's thread.
	void Accept();
	void Ready(uint64 key, short events);
	void Drop(uint64 key);
	// Moves what can be moved without waiting; false when the connection is done with.
	bool Progress(Connection* connection, short events);
	void Answer(Connection* connection);

	RequestHandler fHandler;
	std::string fSocketPath;
	// Constant after Start: the socket file this server bound.
	dev_t fSocketDevice = 0;
	ino_t fSocketInode = 0;
	int fLockFd = -1;
	int fListener = -1;
	std::atomic<bool> fStopping{false};
	bool fRunning = false;
	EventLoop fLoop;
	// The loop's thread only: the open connections, by a key of their own.
	std::map<uint64, Connection> fConnections;
	uint64 fNextConnection = 1;
};

} // namespace DeskbarHost
