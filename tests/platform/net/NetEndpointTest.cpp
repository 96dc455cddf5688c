#include <NetEndpoint.h>
#include <NetHost.h>

#include "LoopbackSocket.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr auto kDeadline = std::chrono::seconds(10);

// A listening socket on an ephemeral loopback port; the peer side of every test.
class Listener {
public:
	// A backlog of 0 holds one connection that nobody accepts; the kernel leaves later ones
	// unanswered, as a server behind a firewall that drops them would.
	explicit Listener(int family = AF_INET, int backlog = 4)
	{
		fSocket = loopback::Listen(backlog, &fPort, family);
	}
	~Listener()
	{
		if (fSocket >= 0)
			close(fSocket);
	}
	Listener(const Listener&) = delete;
	Listener& operator=(const Listener&) = delete;

	bool IsOpen() const { return fSocket >= 0; }
	int Port() const { return fPort; }

	// The next connection, or -1 when none came within the deadline.
	int Accept()
	{
		pollfd entry{fSocket, POLLIN, 0};
		if (poll(&entry, 1, 10000) != 1)
			return -1;
		return accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC);
	}

private:
	int fSocket = -1;
	int fPort = 0;
};

// Reads until `size` bytes have come, the peer closes or nothing comes for the deadline.
std::string ReadBytes(int fd, size_t size)
{
	std::string bytes;
	char buffer[65536];
	while (bytes.size() < size) {
		pollfd entry{fd, POLLIN, 0};
		if (poll(&entry, 1, 10000) != 1)
			break;
		ssize_t count = read(fd, buffer, std::min(sizeof(buffer), size - bytes.size()));
		if (count <= 0)
			break;
		bytes.append(buffer, count);
	}
	return bytes;
}

TEST(NetEndpointTest, SendsEverythingAndReceivesUntilThePeerCloses)
{
	Listener listener;
	ASSERT_TRUE(listener.IsOpen());
	// Far more than the socket buffers hold, so that single writes are partial.
	std::string payload(4 * 1024 * 1024, '\0');
	for (size_t i = 0; i < payload.size(); i++)
		payload[i] = static_cast<char>(i * 7);

	auto peer = std::async(std::launch::async, [&] {
		int fd = listener.Accept();
		if (fd < 0)
			return std::string();
		std::string got = ReadBytes(fd, payload.size());
		write(fd, "pong", 4);
		close(fd);
		return got;
	});

	BNetEndpoint endpoint;
	ASSERT_EQ(endpoint.InitCheck(), B_OK);
	ASSERT_EQ(endpoint.Connect("127.0.0.1", listener.Port()), B_OK);
	EXPECT_EQ(endpoint.Send(payload.data(), payload.size()), static_cast<ssize_t>(payload.size()));
	ASSERT_EQ(peer.wait_for(kDeadline), std::future_status::ready);
	EXPECT_TRUE(peer.get() == payload) << "every byte arrives, in order";

	char buffer[16];
	endpoint.SetTimeout(5000000);
	EXPECT_EQ(endpoint.Receive(buffer, sizeof(buffer)), 4);
	EXPECT_EQ(std::string(buffer, 4), "pong");
	EXPECT_EQ(endpoint.Receive(buffer, sizeof(buffer)), 0) << "the peer has closed";
}

TEST(NetEndpointTest, ConnectsOverIPv6AndThroughARedirect)
{
	Listener v4;
	ASSERT_TRUE(v4.IsOpen());
	struct Case {
		const char* what;
		const char* host;
		int port;
		Listener* listener;
	};
	Listener v6(AF_INET6);
	// The redirect stands for a name that no resolver knows and a port the test cannot bind.
	NetRedirect redirect("feed.newsperch.invalid", 80, "127.0.0.1", v4.Port());
	std::vector<Case> cases = {
	        {"a numeric IPv4 address", "127.0.0.1", v4.Port(), &v4},
	        {"a name", "localhost", v4.Port(), &v4},
	        {"a redirected name and port", "feed.newsperch.invalid", 80, &v4},
	};
	if (v6.IsOpen())
		cases.push_back({"a numeric IPv6 address", "::1", v6.Port(), &v6});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		auto peer = std::async(std::launch::async, [&] {
			int fd = c.listener->Accept();
			std::string got = fd < 0 ? std::string() : ReadBytes(fd, 5);
			if (fd >= 0)
				close(fd);
			return got;
		});
		BNetEndpoint endpoint;
		EXPECT_EQ(endpoint.Connect(c.host, c.port), B_OK);
		EXPECT_EQ(endpoint.Send("hello", 5), 5);
		ASSERT_EQ(peer.wait_for(kDeadline), std::future_status::ready);
		EXPECT_EQ(peer.get(), "hello");
	}
}

TEST(NetEndpointTest, FailedConnectsReportTheirCause)
{
	struct Case {
		const char* host;
		int port;
		status_t want;
	};
	const Case cases[] = {
	        {"127.0.0.1", loopback::ClosedPort(), B_ERROR},
	        {nullptr, 80, B_BAD_VALUE},
	        {"", 80, B_BAD_VALUE},
	        {"127.0.0.1", 0, B_BAD_VALUE},
	        {"127.0.0.1", 65536, B_BAD_VALUE},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << (c.host ? c.host : "(null)") << ":" << c.port);
		BNetEndpoint endpoint;
		EXPECT_EQ(endpoint.Connect(c.host, c.port), c.want);
		EXPECT_FALSE(endpoint.IsConnected());
		EXPECT_EQ(endpoint.Send("x", 1), B_NO_INIT);
		char byte;
		EXPECT_EQ(endpoint.Receive(&byte, 1), B_NO_INIT);
	}
	BNetEndpoint raw(SOCK_RAW);
	EXPECT_EQ(raw.InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(raw.Connect("127.0.0.1", 80), B_NO_INIT);
}

TEST(NetEndpointTest, ConnectThatGetsNoAnswerGivesUpAtItsLimit)
{
	Listener listener(AF_INET, 0);
	ASSERT_TRUE(listener.IsOpen());
	BNetEndpoint filler;
	ASSERT_EQ(filler.Connect("127.0.0.1", listener.Port()), B_OK);

	// Detached, so that a connect that never gives up fails the test instead of holding it.
	auto endpoint = std::make_shared<BNetEndpoint>();
	endpoint->SetConnectTimeout(100000);
	auto result = std::make_shared<std::promise<status_t>>();
	std::future<status_t> connected = result->get_future();
	std::thread([endpoint, result, port = listener.Port()] {
		result->set_value(endpoint->Connect("127.0.0.1", port));
	}).detach();
	ASSERT_EQ(connected.wait_for(kDeadline), std::future_status::ready) << "the connect did not give up";
	EXPECT_EQ(connected.get(), B_TIMED_OUT);
	EXPECT_FALSE(endpoint->IsConnected());
}

TEST(NetEndpointTest, ReceiveTimeoutAndSendToAPeerThatHasGone)
{
	Listener listener;
	ASSERT_TRUE(listener.IsOpen());
	BNetEndpoint endpoint;
	ASSERT_EQ(endpoint.Connect("127.0.0.1", listener.Port()), B_OK);
	int fd = listener.Accept();
	ASSERT_GE(fd, 0);

	// A silent peer: the wait and the receive give up instead of blocking.
	char buffer[8];
	EXPECT_EQ(endpoint.WaitForReadable(20000), B_TIMED_OUT);
	endpoint.SetTimeout(20000);
	EXPECT_EQ(endpoint.Receive(buffer, sizeof(buffer)), B_TIMED_OUT);

	// Once the peer has gone, sends fail with an error, never with a signal that ends the process.
	close(fd);
	EXPECT_EQ(endpoint.WaitForReadable(5000000), B_OK) << "a close makes the endpoint readable";
	std::string block(65536, 'x');
	ssize_t result = 0;
	for (int i = 0; i < 100 && result >= 0; i++)
		result = endpoint.Send(block.data(), block.size());
	EXPECT_EQ(result, B_IO_ERROR);

	endpoint.Close();
	endpoint.Close();
	EXPECT_EQ(endpoint.WaitForReadable(0), B_NO_INIT);
}

} // namespace
