// The host's end of the Deskbar socket: a thread that takes one connection at a time, checks that
// the peer is a process of the host's own user, reads its request, has it answered and writes the
// reply. A peer of another user gets a refusal (status B_PERMISSION_DENIED) and a line on standard
// error; a peer that sends nothing, or garbage, within the time limit is dropped.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <string>
#include <thread>

class BMessage;

namespace DeskbarHost {

class DeskbarServer {
public:
	// Called on the server's thread; fills the reply (a kDeskbarReply message).
	typedef std::function<void(const BMessage& request, BMessage* reply)> RequestHandler;

	DeskbarServer() = default;
	~DeskbarServer();
	DeskbarServer(const DeskbarServer&) = delete;
	DeskbarServer& operator=(const DeskbarServer&) = delete;

	// Makes the private folder, listens in it and starts the thread. Errors of
	// prepare_private_folder and listen_deskbar_socket (B_NAME_IN_USE: another host runs).
	status_t Start(const std::string& folder, const std::string& socketPath, RequestHandler handler);
	// Ends the thread after the request in hand and removes the socket.
	void Stop();

private:
	void Serve();
	void ServeOne(int client);

	RequestHandler fHandler;
	std::string fSocketPath;
	int fListener = -1;
	int fStopPipe[2] = {-1, -1};
	std::thread fThread;
};

} // namespace DeskbarHost
