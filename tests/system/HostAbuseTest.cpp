// The real host under hostile or unlucky peers: oversized requests, idle connections, a second
// host started at the same moment, feeds with odd line ends or URLs, and a proxy that is away.
// Every loop is bounded in count, every wait in time.
#include <DeskbarProtocol.h>
#include <DeskbarSocket.h>
#include <Message.h>
#include <OS.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "HttpPeer.h"
#include "LoopbackSocket.h"
#include "TrayFixture.h"

namespace system_test {
namespace {

constexpr bigtime_t kSecond = 1000000;

// One request to the host at `socketPath`, the whole exchange before `deadline`. B_OK with the
// host's verdict in *status, or the link's error.
status_t Exchange(const std::string& socketPath, const BMessage& request, bigtime_t deadline, int32* status)
{
	std::string bytes;
	status_t result = BPrivate::flatten_deskbar_message(request, &bytes);
	int fd = -1;
	if (result == B_OK)
		result = BPrivate::connect_deskbar_socket(socketPath, &fd, deadline);
	if (result != B_OK)
		return result;
	result = BPrivate::write_deskbar_frame(fd, bytes, deadline);
	if (result == B_OK)
		result = BPrivate::read_deskbar_frame(fd, &bytes, deadline);
	close(fd);
	BMessage reply;
	if (result == B_OK && BPrivate::unflatten_deskbar_message(bytes, &reply) != B_OK)
		result = B_BAD_DATA;
	if (result == B_OK && reply.FindInt32(BPrivate::kDeskbarStatusField, status) != B_OK)
		result = B_BAD_DATA;
	return result;
}

BMessage AddRequest(const std::string& path, size_t events)
{
	BMessage request(BPrivate::kDeskbarAddItem);
	request.AddString(BPrivate::kDeskbarPathField, path.c_str());
	for (size_t i = 0; i < events; i++)
		request.AddString(BPrivate::kDeskbarBeepEventField, ("Abuse event " + std::to_string(i)).c_str());
	return request;
}

class HostAbuseTest : public TrayFixture {
protected:
	std::string SocketPath() const { return RuntimeFolder() + "/deskbar.socket"; }

	// Replaces the settings in one step, so that a check running meanwhile reads the old or the
	// new file, never half of one.
	void SwitchProxy(int port)
	{
		std::string next = SettingsPath() + ".next";
		std::ofstream(next) << "[Newsperch]\nPollInterval=1\nProxyPort=" << port
		                    << "\nProxyServer=127.0.0.1\nProxyAuth=demo:demo\n";
		ASSERT_EQ(rename(next.c_str(), SettingsPath().c_str()), 0);
	}

	// The host's verdict on a count request, answered before `limit` has passed.
	status_t Count(bigtime_t limit)
	{
		int32 status = B_ERROR;
		status_t link = Exchange(SocketPath(), BMessage(BPrivate::kDeskbarCountItems), system_time() + limit,
		                         &status);
		return link == B_OK ? status : link;
	}
};

TEST_F(HostAbuseTest, TooManyEventNamesInOneRequestAreRefusedAtOnce)
{
	StartHost();
	int32 status = B_OK;
	ASSERT_EQ(
	        Exchange(SocketPath(), AddRequest(NEWSPERCH_PROGRAM, 2000), system_time() + 2 * kSecond, &status),
	        B_OK);
	EXPECT_EQ(status, B_NOT_ALLOWED);
	EXPECT_EQ(Count(2 * kSecond), B_OK);
	EXPECT_EQ(Request({"count"}), "0");

	// Within the bound the same request is served, its events registered.
	ASSERT_EQ(
	        Exchange(SocketPath(), AddRequest(NEWSPERCH_PROGRAM, 200), system_time() + 5 * kSecond, &status),
	        B_OK);
	EXPECT_EQ(status, B_OK);
	Command("click 1 2 Configure");
	Await({"window", "shown"});
	Command("press \"Configure Sound\"");
	std::vector<std::string> sounds = Await({"sounds"});
	EXPECT_NE(std::find(sounds.begin(), sounds.end(), "Abuse event 199"), sounds.end());
}

TEST_F(HostAbuseTest, IdleConnectionsDoNotDelayARealClient)
{
	StartHost();
	// Each sends half a frame header and then nothing; more of them than the host keeps open.
	std::vector<int> idle;
	for (int i = 0; i < 300; i++) {
		int fd = -1;
		ASSERT_EQ(BPrivate::connect_deskbar_socket(SocketPath(), &fd, system_time() + kSecond), B_OK) << i;
		ASSERT_EQ(write(fd, "\0\0", 2), 2);
		idle.push_back(fd);
	}
	// One idle peer used to cost a client five seconds, its whole limit.
	EXPECT_EQ(Count(2 * kSecond), B_OK);
	EXPECT_EQ(Request({"count"}), "0");

	// The oldest idle peers have been dropped to make room.
	pollfd first = {idle.front(), POLLIN, 0};
	EXPECT_EQ(poll(&first, 1, 2000), 1);
	char byte;
	EXPECT_EQ(read(idle.front(), &byte, 1), 0);
	for (int fd : idle)
		close(fd);
	EXPECT_EQ(Count(2 * kSecond), B_OK);
}

TEST_F(HostAbuseTest, OfTwoHostsStartedTogetherOneServesAndTheOtherLeavesItsSocketAlone)
{
	SubprocessOptions options;
	options.environment = Environment();
	for (int round = 0; round < 5; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		Subprocess first({DESKBAR_HOST, "--front-end=text"}, options);
		Subprocess second({DESKBAR_HOST, "--front-end=text"}, options);
		Subprocess* hosts[] = {&first, &second};
		int ready = 0;
		Subprocess* loser = nullptr;
		for (Subprocess* host : hosts) {
			// Either it serves, or it ends with its reason.
			if (host->NextLine(StartsWith({"ready"}), 10s)) {
				ready++;
			} else {
				loser = host;
				std::optional<int> status = host->Wait(10s);
				ASSERT_TRUE(status);
				EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
				EXPECT_TRUE(host->WaitForError("another Deskbar runs there")) << host->ErrorText();
			}
		}
		ASSERT_EQ(ready, 1);
		ASSERT_NE(loser, nullptr);

		struct stat info;
		EXPECT_EQ(stat(SocketPath().c_str(), &info), 0) << "the loser removed the live host's socket";
		EXPECT_EQ(Count(2 * kSecond), B_OK);
		Subprocess* winner = loser == &first ? &second : &first;
		winner->Signal(SIGTERM);
		ASSERT_TRUE(winner->Wait(10s));
		EXPECT_NE(stat(SocketPath().c_str(), &info), 0) << "the host left its socket behind";
	}
}

TEST_F(HostAbuseTest, AnItemFromACrLfFeedOpensAndAnUnopenableOneIsReported)
{
	std::string body = "%%\r\nLoomwright 3.0\r\nWeaves patterns\r\nhttp://www.wendra.example/app/41\r\n%%\r\n"
	                   "Tidepool 1.2\r\nReads the tides\r\njavascript:alert(1)\r\n%%\r\n";
	loopback::HttpPeer peer("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
	                        body);
	WriteProxySettings(peer.Port(), 3600);
	StartHost();
	RunProgram();
	Await({"added", "1"});
	Await({"sound", "Newsperch"});
	Await({"sound", "Newsperch"});

	// The labels keep what the feed sent, carriage returns and all.
	Command("click 1 2 2");
	std::vector<std::string> menu = Await({"menu"});
	ASSERT_GE(menu.size(), 12u);
	EXPECT_EQ(menu[10], "\rLoomwright 3.0\r - Weaves patterns\r");
	std::vector<std::string> launch = Await({"launch", "application/x-vnd.Be-NPOS", "NPOP"});
	EXPECT_EQ(FieldValue(launch, "be:url"), "http://www.wendra.example/app/41");

	Command("click 1 2 3");
	Await({"menu"});
	Await({"error", "not opened: \"javascript:alert(1)\": not an http or https address"});
	EXPECT_TRUE(fHost->WaitForError("not opened: \"javascript:alert(1)\"")) << fHost->ErrorText();
	EXPECT_EQ(CountLines({"launch"}), 1u);
}

TEST_F(HostAbuseTest, AFailingFeedCheckSaysSoOnceAndOnceMoreWhenItRecovers)
{
	// A port that nobody listens on: every connect is refused.
	const int port = loopback::ClosedPort();
	ASSERT_NE(port, 0);
	WriteProxySettings(port, 1);
	StartHost();
	RunProgram();
	Await({"added", "1"});
	// Each check echoes its request before it connects; three of them failed.
	for (int i = 0; i < 3; i++)
		Await({"output", "GET http://" + std::string(SITE_HOST) + "/backend/recent HTTP/1.1"});
	const std::string failing = "cannot connect to the proxy 127.0.0.1 port " + std::to_string(port);
	ASSERT_TRUE(fHost->WaitForError(failing)) << fHost->ErrorText();

	loopback::HttpPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
	SwitchProxy(peer.Port());
	ASSERT_GE(peer.WaitForRequests(2, 10s).size(), 2u);
	const std::string recovered = "connected to the proxy 127.0.0.1 port " + std::to_string(peer.Port());
	ASSERT_TRUE(fHost->WaitForError(recovered)) << fHost->ErrorText();

	std::string errors = fHost->ErrorText();
	auto count = [&](const std::string& text) {
		size_t found = 0;
		for (size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + 1))
			found++;
		return found;
	};
	EXPECT_EQ(count("cannot connect"), 1u) << errors;
	EXPECT_EQ(count("connected to"), 1u) << errors;
}

} // namespace
} // namespace system_test
