/*
 * Finds the socket's folder, makes or joins the socket in it, and carries length-prefixed frames
 * over the connection. Each frame function runs through WriteAll or ReadAll, which poll in WaitFor
 * and then move as many bytes as the socket takes until the whole is done. Deadlines are absolute
 * times, so one value can bound connecting, writing and reading together. The folder must exist
 * before listen_deskbar_socket, since bind does not create it.
 */
#include "DeskbarSocket.h"

#include <OS.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace BPrivate {

namespace {

const char* kSocketName = "deskbar.socket";

bool IsAbsolute(const char* path)
{
	return path != nullptr && path[0] == '/';
}

// Refuses a path that does not fit together with its terminating zero, rather than cutting it to
// another name: with Linux's 108-byte sun_path, 107 characters pass and 108 fail.
bool FillAddress(const std::string& path, sockaddr_un* address)
{
	std::memset(address, 0, sizeof(*address));
	address->sun_family = AF_UNIX;
	if (path.empty() || path.size() >= sizeof(address->sun_path))
		return false;
	std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
	return true;
}

// Waits until the socket is ready for `events` or the deadline passes.
status_t WaitFor(int socketFd, short events, bigtime_t deadline)
{
	for (;;) {
		int timeout = -1;
		if (deadline != B_INFINITE_TIMEOUT) {
			bigtime_t left = deadline - system_time();
			if (left <= 0)
				return B_TIMED_OUT;
			// Rounds microseconds up to poll's milliseconds: 1 left gives 1, and 1500 gives 2.
			// Rounding down would turn the last fraction into 0 and spin until the deadline.
			timeout = int((left + 999) / 1000);
		}
		pollfd entry = {socketFd, events, 0};
		int result = poll(&entry, 1, timeout);
		// Errors and hang-ups count as ready too; the send or recv that follows reports them.
		if (result > 0)
			return B_OK;
		if (result == 0)
			continue; // the loop finds the deadline passed
		if (errno != EINTR)
			return B_IO_ERROR;
	}
}

status_t WriteAll(int socketFd, const char* data, size_t size, bigtime_t deadline)
{
	while (size > 0) {
		status_t status = WaitFor(socketFd, POLLOUT, deadline);
		if (status != B_OK)
			return status;
		// MSG_NOSIGNAL: a client that has gone must not kill the host with SIGPIPE.
		ssize_t written = send(socketFd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (written < 0) {
			// Readiness is only a hint, so these errors lead back to WaitFor with data, size and
			// deadline unchanged.
			if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
				continue;
			return B_IO_ERROR;
		}
		data += written;
		size -= size_t(written);
	}
	return B_OK;
}

status_t ReadAll(int socketFd, char* data, size_t size, bigtime_t deadline)
{
	// A size of 0, as for an empty frame's payload, succeeds without looking at the socket or the
	// deadline.
	while (size > 0) {
		status_t status = WaitFor(socketFd, POLLIN, deadline);
		if (status != B_OK)
			return status;
		ssize_t got = recv(socketFd, data, size, MSG_DONTWAIT);
		// The peer closed while bytes were still owed, since size is above 0 here.
		if (got == 0)
			return B_IO_ERROR;
		if (got < 0) {
			if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
				continue;
			return B_IO_ERROR;
		}
		data += got;
		size -= size_t(got);
	}
	return B_OK;
}

} // namespace

std::string deskbar_runtime_folder()
{
	const char* own = getenv("NEWSPERCH_RUNTIME_DIR");
	if (IsAbsolute(own))
		return own;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (IsAbsolute(runtime))
		return std::string(runtime) + "/newsperch-deskbar";
	return "/tmp/newsperch-deskbar-" + std::to_string(geteuid());
}

std::string deskbar_socket_path()
{
	return deskbar_runtime_folder() + "/" + kSocketName;
}

status_t prepare_private_folder(const std::string& path)
{
	if (path.empty())
		return B_BAD_VALUE;
	// EEXIST is no failure yet: the checks below decide whether what stands there will do.
	if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
		return errno == EACCES ? B_PERMISSION_DENIED : B_ERROR;
	// Opening without following links, then checking what was opened, leaves no gap in which
	// someone could swap the folder for a link to theirs.
	int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (folder < 0)
		return errno == ENOTDIR || errno == ELOOP ? B_NOT_A_DIRECTORY : B_ERROR;
	struct stat info;
	status_t status = B_OK;
	// The owner is settled before the mode is touched. A folder of our own at 0755 is then brought
	// to 0700 through the descriptor, so the change reaches the very folder that was checked.
	if (fstat(folder, &info) != 0)
		status = B_ERROR;
	else if (info.st_uid != geteuid())
		status = B_PERMISSION_DENIED;
	else if ((info.st_mode & 0777) != 0700 && fchmod(folder, 0700) != 0)
		status = B_ERROR;
	close(folder);
	return status;
}

status_t listen_deskbar_socket(const std::string& path, int* socketFd)
{
	sockaddr_un address;
	if (socketFd == nullptr || !FillAddress(path, &address))
		return B_BAD_VALUE;

	int probe = -1;
	status_t running = connect_deskbar_socket(path, &probe, system_time() + 1000000);
	if (running == B_OK)
		close(probe);
	// A timeout means that a listener exists but its queue stayed full for the whole second, so
	// the name counts as taken as well.
	if (running == B_OK || running == B_TIMED_OUT)
		return B_NAME_IN_USE;
	if (running != B_NAME_NOT_FOUND)
		return running;
	// bind fails on a path that exists, even when nobody listens there, so the leftover file has
	// to go first.
	unlink(path.c_str());

	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return B_ERROR;
	if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 16) != 0) {
		close(fd);
		return errno == EADDRINUSE ? B_NAME_IN_USE : B_ERROR;
	}
	*socketFd = fd;
	return B_OK;
}

status_t connect_deskbar_socket(const std::string& path, int* socketFd, bigtime_t deadline)
{
	sockaddr_un address;
	if (socketFd == nullptr || !FillAddress(path, &address))
		return B_BAD_VALUE;
	for (;;) {
		int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
		if (fd < 0)
			return B_ERROR;
		// A Unix socket connects at once or fails at once; only a full queue (EAGAIN) is worth
		// another try, and it gives nothing to poll on, hence the short pause.
		if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
			*socketFd = fd;
			return B_OK;
		}
		// Saved first because close may overwrite errno.
		int error = errno;
		close(fd);
		if (error == EAGAIN || error == EINTR) {
			// Looked at only after a failed try, so one attempt is made even when the deadline has
			// already passed.
			if (deadline != B_INFINITE_TIMEOUT && system_time() >= deadline)
				return B_TIMED_OUT;
			snooze(10000);
			continue;
		}
		// listen_deskbar_socket takes this answer as leave to unlink the path, so an error that
		// leaves a live host possible must not be added here.
		if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR)
			return B_NAME_NOT_FOUND;
		if (error == EACCES || error == EPERM)
			return B_PERMISSION_DENIED;
		return B_ERROR;
	}
}

status_t deskbar_peer_uid(int socketFd, uid_t* uid)
{
	ucred credentials;
	socklen_t length = sizeof(credentials);
	if (uid == nullptr || getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
		return B_ERROR;
	*uid = credentials.uid;
	return B_OK;
}

status_t write_deskbar_frame(int socketFd, const std::string& payload, bigtime_t deadline)
{
	if (payload.size() > kDeskbarMaxFrame)
		return B_BAD_DATA;
	uint32 size = uint32(payload.size());
	// Most significant byte first: a payload of 300 bytes is announced as 0, 0, 1, 44.
	char header[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
	status_t status = WriteAll(socketFd, header, sizeof(header), deadline);
	if (status != B_OK)
		return status;
	return WriteAll(socketFd, payload.data(), payload.size(), deadline);
}

status_t read_deskbar_frame(int socketFd, std::string* payload, bigtime_t deadline)
{
	// Unsigned, so that a byte such as 200 is not sign-extended into the higher bits of the
	// length.
	unsigned char header[4];
	status_t status = ReadAll(socketFd, reinterpret_cast<char*>(header), sizeof(header), deadline);
	if (status != B_OK)
		return status;
	uint32 size = uint32(header[0]) << 24 | uint32(header[1]) << 16 | uint32(header[2]) << 8 | header[3];
	// Checked before the buffer is made, so a peer's length can claim at most 1048576 bytes.
	if (size > kDeskbarMaxFrame)
		return B_BAD_DATA;
	payload->assign(size, '\0');
	// On failure the payload keeps its full size, with zeros where nothing arrived.
	return ReadAll(socketFd, payload->data(), size, deadline);
}

} // namespace BPrivate
