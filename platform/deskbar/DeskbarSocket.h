// The link between Deskbar clients and the Deskbar host: a Unix stream socket in a folder that only
// the host's user can enter. Each connection carries one request and one reply, each a frame of a
// 4-byte big-endian length followed by that many bytes (a flattened message). Internal to the
// platform: applications use BDeskbar.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// The largest frame either side accepts; a longer length prefix is a protocol error.
inline constexpr uint32 kDeskbarMaxFrame = 1 << 20;
// How long a client waits for the host, for the whole exchange.
inline constexpr bigtime_t kDeskbarRequestTimeout = 5000000;

// The Deskbar's folder: $NEWSPERCH_RUNTIME_DIR when it holds an absolute path, else
// "newsperch-deskbar" in $XDG_RUNTIME_DIR when that is absolute, else "/tmp/newsperch-deskbar-<uid>".
std::string deskbar_runtime_folder();
// The socket inside that folder.
std::string deskbar_socket_path();

// Makes the folder if it is missing (mode 0700) and makes sure that it is a real folder (not a
// link) owned by the calling user with no access for anyone else, tightening its mode if needed.
// B_OK; B_NOT_A_DIRECTORY when something else stands there; B_PERMISSION_DENIED when another user
// owns it; B_BAD_VALUE for an empty path; another error when it cannot be made.
status_t prepare_private_folder(const std::string& path);

// Binds and listens at `path`. A socket file left behind by a host that has gone is replaced;
// B_NAME_IN_USE when a host answers there. The caller owns the descriptor in *socketFd.
status_t listen_deskbar_socket(const std::string& path, int* socketFd);

// Connects to the host at `path`, retrying while the host's queue of connections is full until the
// absolute `deadline`. B_NAME_NOT_FOUND when no host runs there (no socket, or a socket nobody
// listens on), B_PERMISSION_DENIED when the folder or socket may not be entered, B_TIMED_OUT,
// B_ERROR otherwise. The descriptor is non-blocking; the caller owns it.
status_t connect_deskbar_socket(const std::string& path, int* socketFd, bigtime_t deadline);

// The user id of the process at the other end of a connected Unix socket, from the kernel's
// record of the peer (not from anything the peer sends). B_OK or B_ERROR.
status_t deskbar_peer_uid(int socketFd, uid_t* uid);

// Writes one frame, or reads one frame into *payload, before the absolute `deadline`
// (system_time(); B_INFINITE_TIMEOUT: no limit). B_OK; B_TIMED_OUT; B_BAD_DATA for a frame longer
// than kDeskbarMaxFrame; B_IO_ERROR when the peer closed or the socket failed.
status_t write_deskbar_frame(int socketFd, const std::string& payload, bigtime_t deadline);
status_t read_deskbar_frame(int socketFd, std::string* payload, bigtime_t deadline);

} // namespace BPrivate
