/*
 * Serves Deskbar requests over a Unix socket, one connection at a time, on a thread of its own.
 * Start opens the listener and a stop pipe, then launches Serve, which polls both and passes each
 * accepted client to ServeOne. There the peer's user id is checked before a byte is read, and the
 * handler fills the reply. Stop wakes the poll through the pipe, joins the thread and only then
 * releases what it used.
 */
#include "DeskbarServer.h"

#include <Message.h>
#include <OS.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "DeskbarProtocol.h"
#include "DeskbarSocket.h"

using namespace BPrivate;

namespace DeskbarHost {

DeskbarServer::~DeskbarServer()
{
	// Destroying a std::thread that is still joinable would terminate the process.
	Stop();
}

status_t DeskbarServer::Start(const std::string& folder, const std::string& socketPath,
                              RequestHandler handler)
{
	status_t status = prepare_private_folder(folder);
	if (status != B_OK)
		return status;
	status = listen_deskbar_socket(socketPath, &fListener);
	if (status != B_OK)
		return status;
	if (pipe2(fStopPipe, O_CLOEXEC) != 0) {
		close(fListener);
		fListener = -1;
		return B_ERROR;
	}
	// The path and handler are set before the thread starts, because Serve reads fHandler without
	// a lock.
	fSocketPath = socketPath;
	fHandler = std::move(handler);
	fThread = std::thread([this] { Serve(); });
	return B_OK;
}

void DeskbarServer::Stop()
{
	// Not joinable means never started or already stopped, so a second call does nothing.
	if (!fThread.joinable())
		return;
	char byte = 1;
	if (write(fStopPipe[1], &byte, 1) < 0)
		std::perror("deskbar: cannot stop the socket's thread");
	fThread.join();
	close(fListener);
	close(fStopPipe[0]);
	close(fStopPipe[1]);
	fListener = -1;
	unlink(fSocketPath.c_str());
}

void DeskbarServer::Serve()
{
	for (;;) {
		pollfd entries[2] = {{fListener, POLLIN, 0}, {fStopPipe[0], POLLIN, 0}};
		if (poll(entries, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			std::perror("deskbar: poll");
			return;
		}
		// The stop pipe is looked at first, so a connection still waiting is not taken once a stop
		// is pending.
		if (entries[1].revents != 0)
			return;
		if ((entries[0].revents & POLLIN) == 0)
			continue;
		int client = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
		if (client < 0)
			continue;
		ServeOne(client);
		close(client);
	}
}

void DeskbarServer::ServeOne(int client)
{
	// One deadline covers reading, handling and writing: a handler that takes two of the five
	// seconds leaves at most three for the rest.
	bigtime_t deadline = system_time() + kDeskbarRequestTimeout;
	BMessage reply(kDeskbarReply);
	std::string bytes;

	ucred peer = {};
	socklen_t length = sizeof(peer);
	if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
		std::fprintf(stderr,
		             "deskbar: refused a request from uid %d (pid %d): the Deskbar serves uid %d only\n",
		             int(peer.uid), int(peer.pid), int(geteuid()));
		reply.AddInt32(kDeskbarStatusField, B_PERMISSION_DENIED);
		if (flatten_deskbar_message(reply, &bytes) == B_OK)
			write_deskbar_frame(client, bytes, deadline);
		return;
	}

	BMessage request;
	status_t status = read_deskbar_frame(client, &bytes, deadline);
	if (status == B_OK)
		status = unflatten_deskbar_message(bytes, &request);
	if (status != B_OK) {
		std::fprintf(stderr, "deskbar: dropped a request that could not be read (pid %d)\n", int(peer.pid));
		return;
	}
	fHandler(request, &reply);
	if (flatten_deskbar_message(reply, &bytes) == B_OK)
		write_deskbar_frame(client, bytes, deadline);
}

} // namespace DeskbarHost
