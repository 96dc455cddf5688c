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
#include <climits>
#include <cstdio>

#include "DeskbarProtocol.h"
#include "DeskbarSocket.h"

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

// The poll timeout until the earliest of the deadlines, rounded up to whole milliseconds.
int PollTimeout(bigtime_t earliest)
{
	if (earliest == B_INFINITE_TIMEOUT)
		return -1;
	bigtime_t left = earliest - system_time();
	if (left <= 0)
		return 0;
	return int(std::min<bigtime_t>((left + 999) / 1000, INT_MAX));
}

} // namespace

struct DeskbarServer::Connection {
	int fd = -1;
	pid_t pid = 0;
	// The whole exchange must be over by then.
	bigtime_t deadline = 0;
	// When a byte last moved, to find the one idle longest.
	bigtime_t lastActivity = 0;
	// The request frame so far.
	std::string input;
	// The reply frame once there is one, and how much of it has gone.
	std::string output;
	size_t written = 0;
	bool answered = false;
};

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
	if (status == B_OK && (lstat(socketPath.c_str(), &info) != 0 || pipe2(fStopPipe, O_CLOEXEC) != 0))
		status = B_ERROR;
	if (status == B_OK && fcntl(fListener, F_SETFL, fcntl(fListener, F_GETFL) | O_NONBLOCK) != 0)
		status = B_ERROR;
	if (status != B_OK) {
		if (fListener >= 0) {
			close(fListener);
			unlink(socketPath.c_str());
		}
		for (int& fd : fStopPipe) {
			if (fd >= 0)
				close(fd);
			fd = -1;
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
	fThread = std::thread([this] { Serve(); });
	return B_OK;
}

void DeskbarServer::Stop()
{
	if (!fThread.joinable())
		return;
	fStopping = true;
	char byte = 1;
	if (write(fStopPipe[1], &byte, 1) < 0)
		std::perror("deskbar: cannot stop the socket's thread");
	fThread.join();
	close(fListener);
	close(fStopPipe[0]);
	close(fStopPipe[1]);
	fListener = -1;
	fStopPipe[0] = fStopPipe[1] = -1;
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

void DeskbarServer::Serve()
{
	std::vector<Connection> connections;
	std::vector<pollfd> entries;
	for (;;) {
		entries.assign({{fStopPipe[0], POLLIN, 0}, {fListener, POLLIN, 0}});
		bigtime_t earliest = B_INFINITE_TIMEOUT;
		for (const Connection& connection : connections) {
			entries.push_back({connection.fd, short(connection.answered ? POLLOUT : POLLIN), 0});
			earliest = std::min(earliest, connection.deadline);
		}
		if (poll(entries.data(), nfds_t(entries.size()), PollTimeout(earliest)) < 0) {
			if (errno == EINTR)
				continue;
			std::perror("deskbar: poll");
			break;
		}
		if (entries[0].revents != 0)
			break;

		// The connections polled are the first ones; those accepted now wait for the next turn.
		std::vector<bool> done(connections.size(), false);
		bigtime_t now = system_time();
		for (size_t i = 0; i < connections.size(); i++) {
			short events = entries[i + 2].revents;
			if (events != 0)
				done[i] = !Progress(&connections[i], events);
			if (!done[i] && now >= connections[i].deadline)
				done[i] = true;
			if (fStopping)
				break;
		}
		for (size_t i = connections.size(); i-- > 0;) {
			if (done[i]) {
				close(connections[i].fd);
				connections.erase(connections.begin() + ptrdiff_t(i));
			}
		}
		if (fStopping)
			break;
		if (entries[1].revents & POLLIN)
			Accept(&connections);
	}
	for (const Connection& connection : connections)
		close(connection.fd);
}

void DeskbarServer::Accept(std::vector<Connection>* connections)
{
	// A bounded batch, so that a flood of connections cannot keep the loop from the ones it has.
	for (size_t taken = 0; taken < kDeskbarMaxConnections; taken++) {
		int fd = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
		// Out of descriptors, the peer waiting in the queue gets the idlest one's.
		bool exhausted = fd < 0 && (errno == EMFILE || errno == ENFILE);
		if (fd < 0 && !exhausted)
			return;
		if (!connections->empty() && (exhausted || connections->size() >= kDeskbarMaxConnections)) {
			auto idlest = std::min_element(
			        connections->begin(), connections->end(),
			        [](const Connection& a, const Connection& b) { return a.lastActivity < b.lastActivity; });
			close(idlest->fd);
			connections->erase(idlest);
		}
		if (fd < 0)
			return;
		Connection connection;
		connection.fd = fd;
		connection.lastActivity = system_time();
		connection.deadline = connection.lastActivity + kDeskbarRequestTimeout;

		ucred peer = {};
		socklen_t length = sizeof(peer);
		if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
			std::fprintf(stderr,
			             "deskbar: refused a request from uid %d (pid %d): the Deskbar serves uid %d only\n",
			             int(peer.uid), int(peer.pid), int(geteuid()));
			BMessage reply(kDeskbarReply);
			reply.AddInt32(kDeskbarStatusField, B_PERMISSION_DENIED);
			connection.output = Frame(reply);
			connection.answered = true;
		}
		connection.pid = peer.pid;
		connections->push_back(std::move(connection));
	}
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
			std::fprintf(stderr, "deskbar: dropped a request of %zu bytes (pid %d): the most is %zu\n",
			             want - kFrameHeader, int(connection->pid), kDeskbarMaxRequestBytes);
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
		std::fprintf(stderr, "deskbar: dropped a request that could not be read (pid %d)\n",
		             int(connection->pid));
		return;
	}
	BMessage reply(kDeskbarReply);
	fHandler(request, &reply);
	connection->output = Frame(reply);
	connection->answered = !connection->output.empty();
	connection->input.clear();
}

} // namespace DeskbarHost
