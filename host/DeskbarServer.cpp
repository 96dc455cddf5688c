#include "DeskbarServer.h"

#include <Message.h>
#include <OS.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "DeskbarProtocol.h"
#include "DeskbarSocket.h"
#include "Troubles.h"

using namespace BPrivate;

namespace DeskbarHost {

namespace {

constexpr size_t kFrameHeader = 4;
// Enough for a burst of clients between two turns of the loop; the loop takes them all.
constexpr int kListenQueue = 64;

uint32 AnnouncedSize(const std::string& input)
{
	const unsigned char* header = reinterpret_cast<const unsigned char*>(input.data());
	return uint32(header[0]) << 24 | uint32(header[1]) << 16 | uint32(header[2]) << 8 | header[3];
}

std::string Frame(const BMessage& reply)
{
	std::string bytes;
	if (flatten_deskbar_message(reply, &bytes) != B_OK)
		return "";
	uint32 size = uint32(bytes.size());
	char header[kFrameHeader] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
	return std::string(header, kFrameHeader) + bytes;
}

} // namespace

DeskbarServer::~DeskbarServer()
{
	Stop();
}

status_t DeskbarServer::Start(const std::string& folder, const std::string& socketPath,
                              RequestHandler handler)
{
	status_t status = prepare_private_folder(folder);
	if (status != B_OK)
		return status;
	// Two hosts started together would both find no socket, and the later bind would take the
	// name from the earlier one; the lock decides between them before either binds.
	std::string lockPath = socketPath + ".lock";
	fLockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fLockFd < 0)
		return errno == EACCES ? B_PERMISSION_DENIED : B_ERROR;
	if (flock(fLockFd, LOCK_EX | LOCK_NB) != 0) {
		status = errno == EWOULDBLOCK ? B_NAME_IN_USE : B_ERROR;
		close(fLockFd);
		fLockFd = -1;
		return status;
	}
	struct stat info;
	status = listen_deskbar_socket(socketPath, &fListener);
	if (status == B_OK && (lstat(socketPath.c_str(), &info) != 0 || !fLoop.IsValid()))
		status = B_ERROR;
	if (status == B_OK && fcntl(fListener, F_SETFL, fcntl(fListener, F_GETFL) | O_NONBLOCK) != 0)
		status = B_ERROR;
	if (status != B_OK) {
		if (fListener >= 0) {
			close(fListener);
			unlink(socketPath.c_str());
		}
		fListener = -1;
		close(fLockFd);
		fLockFd = -1;
		return status;
	}
	fSocketDevice = info.st_dev;
	fSocketInode = info.st_ino;
	fSocketPath = socketPath;
	fHandler = std::move(handler);
	fStopping = false;
	fRunning = fLoop.Start() == B_OK;
	fLoop.Post([this] { fLoop.Watch(fListener, POLLIN, [this](short) { Accept(); }); });
	return B_OK;
}

void DeskbarServer::Stop()
{
	if (!fRunning)
		return;
	fRunning = false;
	fStopping = true;
	fLoop.Stop([this] {
		for (auto& [key, connection] : fConnections)
			close(connection.fd);
		fConnections.clear();
	});
	close(fListener);
	fListener = -1;
	// Someone may have put another socket in its place (a host that was started by hand with
	// the lock file removed); that one is not ours to take away.
	struct stat info;
	if (lstat(fSocketPath.c_str(), &info) == 0 && info.st_dev == fSocketDevice && info.st_ino == fSocketInode)
		unlink(fSocketPath.c_str());
	// The lock file stays: removing it would let a host that opened it just now lock a file
	// that no later host sees.
	close(fLockFd);
	fLockFd = -1;
}

void DeskbarServer::Accept()
{
	// A bounded batch, so that a flood of connections cannot keep the loop from the ones it has.
	for (size_t taken = 0; taken < kDeskbarMaxConnections; taken++) {
		int fd = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
		// Out of descriptors, the peer waiting in the queue gets the idlest one's.
		bool exhausted = fd < 0 && (errno == EMFILE || errno == ENFILE);
		if (fd < 0 && !exhausted)
			return;
		if (!fConnections.empty() && (exhausted || fConnections.size() >= kDeskbarMaxConnections)) {
			auto idlest = std::min_element(fConnections.begin(), fConnections.end(),
			                               [](const auto& a, const auto& b) {
				                               return a.second.lastActivity < b.second.lastActivity;
			                               });
			Drop(idlest->first);
		}
		if (fd < 0)
			return;
		Connection connection;
		connection.fd = fd;
		connection.lastActivity = system_time();

		ucred peer = {};
		socklen_t length = sizeof(peer);
		if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
			SayTrouble("refused a request from uid " + std::to_string(int(peer.uid)) + " (pid " +
			           std::to_string(int(peer.pid)) + "): the Deskbar serves uid " +
			           std::to_string(int(geteuid())) + " only");
			BMessage reply(kDeskbarReply);
			reply.AddInt32(kDeskbarStatusField, B_PERMISSION_DENIED);
			connection.output = Frame(reply);
			connection.answered = true;
		}
		connection.pid = peer.pid;
		uint64 key = fNextConnection++;
		connection.watch = fLoop.Watch(fd, connection.answered ? POLLOUT : POLLIN,
		                               [this, key](short events) { Ready(key, events); });
		connection.deadline = fLoop.After(kDeskbarRequestTimeout, [this, key] { Drop(key); });
		fConnections.emplace(key, std::move(connection));
	}
}

void DeskbarServer::Ready(uint64 key, short events)
{
	auto found = fConnections.find(key);
	if (found == fConnections.end())
		return;
	if (!Progress(&found->second, events)) {
		Drop(key);
		return;
	}
	fLoop.SetEvents(found->second.watch, found->second.answered ? POLLOUT : POLLIN);
}

void DeskbarServer::Drop(uint64 key)
{
	auto found = fConnections.find(key);
	if (found == fConnections.end())
		return;
	// What the peer sent and we never read would make the close a reset: the peer that is pushed
	// out or timed out sees the end of the connection instead.
	char discard[4096];
	for (int i = 0; i < 16 && recv(found->second.fd, discard, sizeof(discard), MSG_DONTWAIT) > 0; i++) {
	}
	close(found->second.fd);
	fLoop.Cancel(found->second.watch);
	fLoop.Cancel(found->second.deadline);
	fConnections.erase(found);
}

bool DeskbarServer::Progress(Connection* connection, short events)
{
	if (connection->answered) {
		if ((events & POLLOUT) == 0)
			return (events & (POLLERR | POLLHUP)) == 0;
		while (connection->written < connection->output.size()) {
			// MSG_NOSIGNAL: a client that has gone must not kill the host with SIGPIPE.
			ssize_t sent = send(connection->fd, connection->output.data() + connection->written,
			                    connection->output.size() - connection->written, MSG_NOSIGNAL | MSG_DONTWAIT);
			if (sent < 0)
				return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
			connection->written += size_t(sent);
			connection->lastActivity = system_time();
		}
		return false;
	}

	for (;;) {
		// Never more than the frame needs: header first, then exactly the payload it announces.
		size_t want = kFrameHeader;
		if (connection->input.size() >= kFrameHeader)
			want += AnnouncedSize(connection->input);
		if (want - kFrameHeader > kDeskbarMaxRequestBytes) {
			SayTrouble("dropped a request of " + std::to_string(want - kFrameHeader) + " bytes (pid " +
			           std::to_string(int(connection->pid)) + "): the most is " +
			           std::to_string(kDeskbarMaxRequestBytes));
			return false;
		}
		if (connection->input.size() >= kFrameHeader && connection->input.size() == want) {
			Answer(connection);
			return connection->answered && Progress(connection, POLLOUT);
		}
		char buffer[16384];
		size_t room = std::min(sizeof(buffer), want - connection->input.size());
		ssize_t got = recv(connection->fd, buffer, room, MSG_DONTWAIT);
		if (got < 0)
			return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
		if (got == 0)
			return false;
		connection->input.append(buffer, size_t(got));
		connection->lastActivity = system_time();
	}
}

void DeskbarServer::Answer(Connection* connection)
{
	BMessage request;
	if (unflatten_deskbar_message(connection->input.substr(kFrameHeader), &request) != B_OK) {
		SayTrouble("dropped a request that could not be read (pid " + std::to_string(int(connection->pid)) +
		           ")");
		return;
	}
	BMessage reply(kDeskbarReply);
	fHandler(request, &reply);
	connection->output = Frame(reply);
	connection->answered = !connection->output.empty();
	connection->input.clear();
}

} // namespace DeskbarHost
