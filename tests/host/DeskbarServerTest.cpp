// The host's server on its own: one server per folder, the socket it leaves behind, and requests
// that are too large or come from a peer that goes silent.
#include <DeskbarProtocol.h>
#include <DeskbarServer.h>
#include <DeskbarSocket.h>
#include <Message.h>
#include <OS.h>

#include "LoopbackSocket.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

using namespace BPrivate;
using DeskbarHost::DeskbarServer;

namespace {

constexpr bigtime_t kSecond = 1000000;

class DeskbarServerTest : public testing::Test {
protected:
	std::string Folder() const { return (fTemp.Path() / "runtime").string(); }
	std::string SocketPath() const { return Folder() + "/deskbar.socket"; }

	status_t Start(DeskbarServer* server)
	{
		return server->Start(Folder(), SocketPath(), [this](const BMessage&, BMessage* reply) {
			fServed++;
			reply->AddInt32(kDeskbarStatusField, B_OK);
		});
	}

	// Sends `frame` as it stands and waits for a reply frame, longer than the server gives a
	// request. B_OK, or the link's error.
	status_t Send(const std::string& frame)
	{
		int fd = -1;
		status_t status = connect_deskbar_socket(SocketPath(), &fd, system_time() + kSecond);
		if (status != B_OK)
			return status;
		std::string reply;
		if (write(fd, frame.data(), frame.size()) != ssize_t(frame.size()))
			status = B_IO_ERROR;
		else
			status = read_deskbar_frame(fd, &reply, system_time() + kDeskbarRequestTimeout + 2 * kSecond);
		close(fd);
		return status;
	}

	bool Exists(const std::string& path) const
	{
		struct stat info;
		return lstat(path.c_str(), &info) == 0;
	}

	TemporaryFolder fTemp{"deskbar-server"};
	std::atomic<int> fServed{0};
};

std::string FrameOf(const std::string& payload)
{
	uint32 size = uint32(payload.size());
	char header[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
	return std::string(header, 4) + payload;
}

TEST_F(DeskbarServerTest, ASecondServerIsKeptOutByTheLockAloneAndTheFirstRemovesOnlyItsOwnSocket)
{
	DeskbarServer first;
	ASSERT_EQ(Start(&first), B_OK);
	// Even with its socket gone, the folder is the first server's while it runs.
	ASSERT_EQ(unlink(SocketPath().c_str()), 0);
	DeskbarServer second;
	EXPECT_EQ(Start(&second), B_NAME_IN_USE);
	EXPECT_FALSE(Exists(SocketPath()));

	// A socket that someone else put in its place is not the first server's to remove.
	loopback::UnixSocket other(SocketPath(), false);
	ASSERT_TRUE(other.Bound());
	first.Stop();
	EXPECT_TRUE(Exists(SocketPath()));
	other.Close();

	// Once the first has gone, the folder is free again, and its own socket goes with the server.
	ASSERT_EQ(Start(&second), B_OK);
	second.Stop();
	EXPECT_FALSE(Exists(SocketPath()));
}

TEST_F(DeskbarServerTest, RequestsBeyondTheByteLimitOrThatNeverEndAreDropped)
{
	DeskbarServer server;
	ASSERT_EQ(Start(&server), B_OK);
	std::string request;
	ASSERT_EQ(flatten_deskbar_message(BMessage(kDeskbarCountItems), &request), B_OK);

	struct Case {
		const char* what;
		std::string frame;
		status_t want;
	};
	const Case cases[] = {
	        {"a request", FrameOf(request), B_OK},
	        // Dropped at its header, before anything is kept of it.
	        {"too large", FrameOf(std::string(DeskbarHost::kDeskbarMaxRequestBytes + 1, 'a')).substr(0, 64),
	         B_IO_ERROR},
	        // Its deadline, not the client's patience, ends it.
	        {"half a frame", FrameOf(request).substr(0, request.size() / 2), B_IO_ERROR},
	        {"garbage", FrameOf("not a message"), B_IO_ERROR},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		fServed = 0;
		EXPECT_EQ(Send(c.frame), c.want);
		EXPECT_EQ(fServed, c.want == B_OK ? 1 : 0);
	}
}

} // namespace
