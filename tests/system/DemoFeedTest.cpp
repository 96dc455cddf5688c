// The demo feed server, as the program and a person's proxy settings meet it.
#include <unistd.h>

#include <gtest/gtest.h>

#include "Eventually.h"
#include "HostLines.h"
#include "LoopbackSocket.h"
#include "Subprocess.h"

namespace system_test {
namespace {

using namespace std::chrono_literals;
using host_lines::Fields;
using host_lines::StartsWith;

// Sends `request` to 127.0.0.1:`port` and reads the reply until the server closes.
std::string Fetch(int port, const std::string& request)
{
	// An empty reply stands for a failed connect or send, which then fails the caller's comparison
	// of the status line.
	int fd = loopback::Connect(port);
	if (fd < 0)
		return "";
	std::string reply = loopback::SendAll(fd, request) ? loopback::ReadUntilClosed(fd) : "";
	close(fd);
	return reply;
}

std::string StatusLine(const std::string& reply)
{
	// Without a line end, find gives npos and the whole reply is returned.
	return reply.substr(0, reply.find("\r\n"));
}

std::string Body(const std::string& reply)
{
	// The head ends at the first empty line; the 4 skips its "\r\n\r\n".
	size_t end = reply.find("\r\n\r\n");
	return end == std::string::npos ? "" : reply.substr(end + 4);
}

// Runs the demo server for one test. The constructor waits for its "listening" line, whose third
// field is the port; when no such line comes, the port stays 0, so tests assert that it is
// positive before they fetch.
class DemoFeed {
public:
	explicit DemoFeed(std::vector<std::string> arguments)
	{
		arguments.insert(arguments.begin(), DEMO_FEED);
		fProcess = std::make_unique<Subprocess>(arguments);
		std::optional<std::string> line = fProcess->NextLine(StartsWith({"listening", "127.0.0.1"}));
		if (line)
			fPort = std::stoi(Fields(*line).at(2));
	}
	~DemoFeed()
	{
		// Asks for an orderly end first; a server still running after five seconds is killed when
		// fProcess goes.
		fProcess->Signal(SIGTERM);
		fProcess->Wait(5s);
	}
	int Port() const { return fPort; }
	Subprocess& Process() { return *fProcess; }

private:
	std::unique_ptr<Subprocess> fProcess;
	int fPort = 0;
};

std::string Item(int number, const char* title, const char* description)
{
	return std::string(title) + "\n" + description + "\nhttp://" + SITE_HOST + "/app/" +
	       std::to_string(number) + "\n%%\n";
}

TEST(DemoFeedTest, ServesTheFeedInBothFormsAndAsksForTheProxyCredentials)
{
	// The long interval keeps the list at the three starting items, so one fixed body fits every
	// successful case.
	DemoFeed feed({"--start", "3", "--every", "3600", "--proxy-auth", "demo:demo"});
	ASSERT_GT(feed.Port(), 0);
	const std::string site = SITE_HOST;
	const std::string feedBody = "%%\n" + Item(3, "Inkwell 1.0", "A distraction-free text editor") +
	                             Item(2, "Tidewatch 1.0", "Tide tables for the harbours you sail to") +
	                             Item(1, "Pebblecalc 1.0", "A pocket calculator with a paper tape");
	struct Case {
		std::string request;
		const char* status;
	};
	// The first two cases differ only in line ends, LF against CRLF. A path alone is served
	// without credentials, while a full URL marks a proxied request and needs the right
	// Proxy-Authorization value: missing and wrong ones both get 407. The last three cover an
	// unknown path, another method and a line that is no request.
	const Case cases[] = {
	        {"GET /backend/recent HTTP/1.1\nHost: " + site + "\n\n", "HTTP/1.1 200 OK"},
	        {"GET /backend/recent HTTP/1.1\r\nHost: " + site + "\r\n\r\n", "HTTP/1.1 200 OK"},
	        {"GET http://" + site +
	                 "/backend/recent HTTP/1.1\nProxy-Authorization: Basic ZGVtbzpkZW1v\nHost: " + site +
	                 "\n\n",
	         "HTTP/1.1 200 OK"},
	        {"GET http://" + site + "/backend/recent HTTP/1.1\nHost: " + site + "\n\n",
	         "HTTP/1.1 407 Proxy Authentication Required"},
	        {"GET http://" + site + "/backend/recent HTTP/1.1\nProxy-Authorization: Basic ZGVtbzpkZW1=\n\n",
	         "HTTP/1.1 407 Proxy Authentication Required"},
	        {"GET /other HTTP/1.1\n\n", "HTTP/1.1 404 Not Found"},
	        {"POST /backend/recent HTTP/1.1\n\n", "HTTP/1.1 405 Method Not Allowed"},
	        {"nonsense\n\n", "HTTP/1.1 400 Bad Request"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.request);
		std::string reply = Fetch(feed.Port(), c.request);
		EXPECT_EQ(StatusLine(reply), c.status);
		// Only successful replies carry the feed, so the body and its exact byte count are checked
		// for these alone.
		if (std::string(c.status) == "HTTP/1.1 200 OK") {
			EXPECT_EQ(Body(reply), feedBody);
			EXPECT_NE(reply.find("Content-Length: " + std::to_string(feedBody.size()) + "\r\n"),
			          std::string::npos);
		}
	}
	// NextLine skips the lines logged for the other requests until it meets the proxied one that
	// succeeded.
	EXPECT_TRUE(feed.Process().NextLine(StartsWith({"request", "proxied", "200", "3"})));
}

TEST(DemoFeedTest, NewItemsComeOverTimeAndTheReplyListsTheNewest)
{
	// Starts with one item and adds more quickly, so number 4 is reached after three additions,
	// while the reply is limited to two.
	DemoFeed feed({"--start", "1", "--every", "0.1", "--listed", "2"});
	ASSERT_GT(feed.Port(), 0);
	std::string body;
	// The newest item's number grows; the reply keeps listing two, the newest first.
	Eventually([&] {
		// The line end after the 4 keeps "/app/40" from matching. `body` is declared outside so
		// that the checks below examine the last reply fetched.
		body = Body(Fetch(feed.Port(), "GET /backend/recent HTTP/1.1\n\n"));
		return body.find("/app/4\n") != std::string::npos;
	});
	size_t newest = body.find("/app/");
	ASSERT_NE(newest, std::string::npos) << body;
	// "/app/" is five characters long, and stoi stops at the line end after the number.
	int first = std::stoi(body.substr(newest + 5));
	size_t next = body.find("/app/", newest + 1);
	ASSERT_NE(next, std::string::npos) << body;
	// Item 4 may already be the second one listed when a fetch first sees it, so the newest can be
	// 5 and the next 4; hence "at least" here and a difference of one below.
	EXPECT_GE(first, 4);
	EXPECT_EQ(std::stoi(body.substr(next + 5)), first - 1);
	// A third link would mean that the limit of two was not kept.
	EXPECT_EQ(body.find("/app/", next + 1), std::string::npos) << body;
}

} // namespace
} // namespace system_test
