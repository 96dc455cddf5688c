#include "DeskbarProtocol.h"

#include <Message.h>
#include <OS.h>

#include <unistd.h>

#include "DeskbarSocket.h"

namespace BPrivate {

status_t flatten_deskbar_message(const BMessage& message, std::string* bytes)
{
	ssize_t size = message.FlattenedSize();
	if (size < 0)
		return status_t(size);
	bytes->assign(size_t(size), '\0');
	return message.Flatten(bytes->data(), size);
}

status_t unflatten_deskbar_message(const std::string& bytes, BMessage* message)
{
	return message->Unflatten(bytes.data(), ssize_t(bytes.size()));
}

status_t send_deskbar_request(const BMessage& request, BMessage* reply)
{
	std::string bytes;
	status_t status = flatten_deskbar_message(request, &bytes);
	if (status != B_OK)
		return status;

	bigtime_t deadline = system_time() + kDeskbarRequestTimeout;
	int socketFd = -1;
	status = connect_deskbar_socket(deskbar_socket_path(), &socketFd, deadline);
	if (status != B_OK)
		return status;
	// The host must be of our own user too: a request can carry a path we would not hand to
	// anyone else, and an answer from a stranger means nothing.
	uid_t peer = 0;
	if (deskbar_peer_uid(socketFd, &peer) != B_OK || peer != geteuid()) {
		close(socketFd);
		return B_PERMISSION_DENIED;
	}
	status = write_deskbar_frame(socketFd, bytes, deadline);
	if (status == B_OK)
		status = read_deskbar_frame(socketFd, &bytes, deadline);
	close(socketFd);
	if (status == B_IO_ERROR)
		return B_BAD_DATA;
	if (status != B_OK)
		return status;
	if (unflatten_deskbar_message(bytes, reply) != B_OK || reply->what != kDeskbarReply)
		return B_BAD_DATA;
	return B_OK;
}

} // namespace BPrivate
