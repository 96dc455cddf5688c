// The socket link between BDeskbar and the host: frames, the private folder, listening.
#include <DeskbarSocket.h>
#include <OS.h>

#include "LoopbackSocket.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

using namespace BPrivate;

namespace {

// Microseconds, the unit of bigtime_t. The link functions take absolute deadlines, so a test
// passes system_time() plus a multiple of this.
constexpr bigtime_t kSecond = 1000000;

// The tests write to fds[0] and read from fds[1]. The destructor closes what is not -1, so a test
// that closes an end early must set it to -1, or the same number is closed twice.
struct SocketPair {
	SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
	~SocketPair()
	{
		for (int fd : fds) {
			if (fd >= 0)
				close(fd);
		}
	}
	// Lets the reader meet the end of the stream after the bytes that were already written.
	void CloseWriter()
	{
		close(fds[0]);
		fds[0] = -1;
	}
	int fds[2] = {-1, -1};
};

// Uses lstat, so a symbolic link would be judged itself and not its target. The mask drops the
// file type and keeps the permission bits.
mode_t ModeOf(const std::string& path)
{
	struct stat info;
	EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
	return info.st_mode & 0777;
}

TEST(DeskbarFrameTest, PayloadsRoundTripWhole)
{
	// 70000 does not fit in two length bytes, and the last case is the largest payload still
	// allowed. Its NUL bytes show that the length, not a terminator, ends the payload.
	const std::string cases[] = {"", "x", std::string(70000, 'a'), std::string(kDeskbarMaxFrame, '\0')};
	for (const std::string& payload : cases) {
		SCOPED_TRACE(payload.size());
		SocketPair pair;
		// A large frame fills the socket's buffer: it must be read while it is written.
		std::thread writer([&] {
			EXPECT_EQ(write_deskbar_frame(pair.fds[0], payload, system_time() + 5 * kSecond), B_OK);
		});
		// The old text must be replaced, not appended to; the empty payload shows this best, as it
		// has to leave an empty string.
		std::string got = "leftover";
		EXPECT_EQ(read_deskbar_frame(pair.fds[1], &got, system_time() + 5 * kSecond), B_OK);
		writer.join();
		EXPECT_EQ(got, payload);
	}
}

TEST(DeskbarFrameTest, OversizedFramesAreRefusedBothWays)
{
	SocketPair pair;
	// With no deadline and nobody reading, only the size check can end this call.
	EXPECT_EQ(write_deskbar_frame(pair.fds[0], std::string(kDeskbarMaxFrame + 1, 'a'), B_INFINITE_TIMEOUT),
	          B_BAD_DATA);

	// A length prefix that announces too much is refused before anything is allocated for it.
	const unsigned char header[4] = {0x00, 0x10, 0x00, 0x01};
	// The prefix is big-endian: 0x00100001 announces 1048577 bytes. None of them follow, so a
	// reader that waited for them would report B_TIMED_OUT instead.
	ASSERT_EQ(write(pair.fds[0], header, sizeof(header)), 4);
	std::string got;
	EXPECT_EQ(read_deskbar_frame(pair.fds[1], &got, system_time() + kSecond), B_BAD_DATA);
}

TEST(DeskbarFrameTest, SilentOrVanishingPeers)
{
	{
		SocketPair pair;
		std::string got;
		// The writing end stays open and silent, so only the deadline, 50 ms away, can end the
		// read.
		EXPECT_EQ(read_deskbar_frame(pair.fds[1], &got, system_time() + 50000), B_TIMED_OUT);
	}
	{
		// Half a frame, then the peer goes.
		SocketPair pair;
		// The prefix announces 10 bytes and two arrive. The stream's end inside a frame must be
		// told apart from a slow peer, hence B_IO_ERROR and not B_TIMED_OUT.
		const unsigned char partial[6] = {0, 0, 0, 10, 'a', 'b'};
		ASSERT_EQ(write(pair.fds[0], partial, sizeof(partial)), 6);
		pair.CloseWriter();
		std::string got;
		EXPECT_EQ(read_deskbar_frame(pair.fds[1], &got, system_time() + kSecond), B_IO_ERROR);
	}
	{
		SocketPair pair;
		close(pair.fds[1]);
		pair.fds[1] = -1;
		// A plain write to a stream socket whose peer has closed raises SIGPIPE, which ends the
		// process by default. The failure has to come back as a status.
		EXPECT_EQ(write_deskbar_frame(pair.fds[0], "abc", system_time() + kSecond), B_IO_ERROR);
	}
}

TEST(DeskbarFolderTest, TheFolderIsMadeOrTightenedForItsUserAlone)
{
	TemporaryFolder temp("deskbar-link");
	std::string made = temp.File("made");
	EXPECT_EQ(prepare_private_folder(made), B_OK);
	EXPECT_EQ(ModeOf(made), 0700u);

	std::string open = temp.File("open");
	ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
	EXPECT_EQ(prepare_private_folder(open), B_OK);
	EXPECT_EQ(ModeOf(open), 0700u);
}

TEST(DeskbarFolderTest, WhatIsNoFolderOfOurOwnIsRefused)
{
	TemporaryFolder temp("deskbar-link");
	std::string target = temp.File("target");
	// The check of 0755 at the end needs a umask that clears none of these bits, such as 022.
	ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
	std::string link = temp.File("link");
	ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
	std::string file = temp.Write("file", "x");

	struct Case {
		std::string path;
		status_t want;
	};
	// The link leads to a real folder and is refused all the same, so the path itself is judged
	// and not what it points to.
	const Case cases[] = {{link, B_NOT_A_DIRECTORY}, {file, B_NOT_A_DIRECTORY}, {"", B_BAD_VALUE}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(prepare_private_folder(c.path), c.want);
	}
	// The link's target was not touched through the link.
	EXPECT_EQ(ModeOf(target), 0755u);
}

TEST(DeskbarListenTest, OneHostPerSocketAndStaleSocketsReplaced)
{
	TemporaryFolder temp("deskbar-link");
	std::string path = temp.File("deskbar.socket");
	int client = -1;
	EXPECT_EQ(connect_deskbar_socket(path, &client, system_time() + kSecond), B_NAME_NOT_FOUND);

	// A host that died leaves its socket file behind; nobody listens there.
	{
		loopback::UnixSocket stale(path, false);
		ASSERT_TRUE(stale.Bound());
	}
	// A leftover socket file gives the same status as no file at all.
	EXPECT_EQ(connect_deskbar_socket(path, &client, system_time() + kSecond), B_NAME_NOT_FOUND);

	int listener = -1;
	// The stale file still occupies the path, and a plain bind would fail on it, so listening has
	// to replace it first. The next call finds a live listener there and must leave it alone.
	ASSERT_EQ(listen_deskbar_socket(path, &listener), B_OK);
	int second = -1;
	EXPECT_EQ(listen_deskbar_socket(path, &second), B_NAME_IN_USE);

	ASSERT_EQ(connect_deskbar_socket(path, &client, system_time() + kSecond), B_OK);
	uid_t peer = 0;
	// accept has no deadline here, but cannot hang: the connect above succeeded, so a connection
	// is already queued.
	int accepted = accept(listener, nullptr, nullptr);
	ASSERT_GE(accepted, 0);
	EXPECT_EQ(deskbar_peer_uid(accepted, &peer), B_OK);
	EXPECT_EQ(peer, geteuid());
	EXPECT_EQ(deskbar_peer_uid(client, &peer), B_OK);
	EXPECT_EQ(peer, geteuid());
	close(accepted);
	close(client);
	close(listener);
}

} // namespace
