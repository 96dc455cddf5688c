// demo-feed: stands in for the feed's web site on 127.0.0.1, so that the tray can be tried
// without the network. It answers the feed request in its direct and its proxied form (the demo
// points the proxy settings at it), and knows one more item every few seconds.
//
//   demo-feed [--port N] [--every SECONDS] [--start N] [--listed N] [--proxy-auth USER:PASS]
//             [--site HOST]
//
// Its first line on standard output is "listening 127.0.0.1 <port>"; then one line per request:
// "request <direct|proxied> <status> <items> "<request line>"". SIGINT and SIGTERM stop it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "FeedCatalogue.h"
#include "FeedRequest.h"

#ifndef NEWSPERCH_SITE_HOST
#define NEWSPERCH_SITE_HOST "www.wendra.example"
#endif

namespace {

struct Options {
	int port = 0;
	double every = 5;
	size_t start = 3;
	size_t listed = 8;
	std::string proxyAuth;
	std::string site = NEWSPERCH_SITE_HOST;
};

constexpr size_t kMaxHead = 16384;
constexpr int kClientTimeoutMs = 5000;

int sStopPipe[2] = {-1, -1};
std::mutex sOutputLock;

void OnStopSignal(int)
{
	char byte = 1;
	// Nothing to do when the pipe is full: a stop is already pending.
	ssize_t ignored = write(sStopPipe[1], &byte, 1);
	(void)ignored;
}

void Usage()
{
	std::fprintf(stderr, "usage: demo-feed [--port N] [--every SECONDS] [--start N] [--listed N] "
	                     "[--proxy-auth USER:PASS] [--site HOST]\n");
}

bool ParseOptions(int argc, char** argv, Options* options)
{
	for (int i = 1; i < argc; i++) {
		std::string option = argv[i];
		if (i + 1 >= argc) {
			Usage();
			return false;
		}
		const char* value = argv[++i];
		char* end = nullptr;
		if (option == "--port")
			options->port = int(std::strtol(value, &end, 10));
		else if (option == "--every")
			options->every = std::strtod(value, &end);
		else if (option == "--start")
			options->start = size_t(std::strtoul(value, &end, 10));
		else if (option == "--listed")
			options->listed = size_t(std::strtoul(value, &end, 10));
		else if (option == "--proxy-auth")
			options->proxyAuth = value;
		else if (option == "--site")
			options->site = value;
		else {
			Usage();
			return false;
		}
		if (end != nullptr && *end != '\0') {
			std::fprintf(stderr, "demo-feed: bad value for %s: %s\n", option.c_str(), value);
			return false;
		}
	}
	if (options->port < 0 || options->port > 65535 || !(options->every > 0)) {
		std::fprintf(stderr, "demo-feed: the port must lie in 0 to 65535 and --every above 0\n");
		return false;
	}
	return true;
}

std::string Quoted(const std::string& text)
{
	std::string out = "\"";
	for (unsigned char c : text) {
		if (c == '"' || c == '\\') {
			out += '\\';
			out += char(c);
		} else if (c == '\n') {
			out += "\\n";
		} else if (c == '\r') {
			out += "\\r";
		} else if (c < 0x20 || c == 0x7f) {
			char escape[8];
			std::snprintf(escape, sizeof(escape), "\\x%02x", c);
			out += escape;
		} else {
			out += char(c);
		}
	}
	return out + "\"";
}

class Server {
public:
	explicit Server(const Options& options)
	    : fOptions(options), fCatalogue(options.site, options.listed),
	      fStarted(std::chrono::steady_clock::now())
	{
	}

	size_t KnownItems() const
	{
		std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - fStarted;
		return fOptions.start + size_t(elapsed.count() / fOptions.every);
	}

	void Serve(int client)
	{
		std::string head;
		size_t headLength = 0;
		char buffer[2048];
		while ((headLength = demo::RequestHeadLength(head)) == 0 && head.size() < kMaxHead) {
			pollfd entry = {client, POLLIN, 0};
			if (poll(&entry, 1, kClientTimeoutMs) <= 0)
				break;
			ssize_t got = recv(client, buffer, sizeof(buffer), 0);
			if (got <= 0)
				break;
			head.append(buffer, size_t(got));
		}
		if (headLength == 0) {
			close(client);
			return;
		}
		head.resize(headLength);

		demo::FeedRequest request = demo::ParseRequest(head);
		size_t items = 0;
		int status = 200;
		std::string reply;
		if (!request.valid) {
			status = 400;
			reply = demo::ErrorReply(400, "Bad Request");
		} else if (request.method != "GET") {
			status = 405;
			reply = demo::ErrorReply(405, "Method Not Allowed", "Allow: GET\r\n");
		} else if (request.proxied && !fOptions.proxyAuth.empty() &&
		           request.proxyAuthorization != demo::BasicCredentials(fOptions.proxyAuth)) {
			status = 407;
			reply = demo::ErrorReply(407, "Proxy Authentication Required",
			                         "Proxy-Authenticate: Basic realm=\"demo\"\r\n");
		} else if (request.path != demo::kFeedPath) {
			status = 404;
			reply = demo::ErrorReply(404, "Not Found");
		} else {
			items = KnownItems();
			reply = fCatalogue.Reply(items);
		}
		// One send: the feed check reads its reply with a single receive.
		send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
		shutdown(client, SHUT_WR);
		close(client);

		std::string line = head.substr(0, head.find('\n'));
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		std::lock_guard<std::mutex> guard(sOutputLock);
		std::printf("request %s %d %zu %s\n", request.proxied ? "proxied" : "direct", status, items,
		            Quoted(line).c_str());
		std::fflush(stdout);
	}

private:
	Options fOptions;
	demo::FeedCatalogue fCatalogue;
	std::chrono::steady_clock::time_point fStarted;
};

} // namespace

int main(int argc, char** argv)
{
	Options options;
	if (!ParseOptions(argc, argv, &options))
		return 2;

	if (pipe(sStopPipe) != 0) {
		std::perror("demo-feed: pipe");
		return 1;
	}
	struct sigaction action = {};
	action.sa_handler = OnStopSignal;
	sigemptyset(&action.sa_mask);
	sigaction(SIGINT, &action, nullptr);
	sigaction(SIGTERM, &action, nullptr);
	signal(SIGPIPE, SIG_IGN);

	int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	int yes = 1;
	setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(uint16_t(options.port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
	    listen(listener, 64) != 0 ||
	    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
		std::fprintf(stderr, "demo-feed: cannot listen on 127.0.0.1:%d: %s\n", options.port,
		             std::strerror(errno));
		return 1;
	}
	{
		std::lock_guard<std::mutex> guard(sOutputLock);
		std::printf("listening 127.0.0.1 %d\n", ntohs(address.sin_port));
		std::fflush(stdout);
	}

	Server server(options);
	for (;;) {
		pollfd entries[2] = {{listener, POLLIN, 0}, {sStopPipe[0], POLLIN, 0}};
		if (poll(entries, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			break;
		}
		if (entries[1].revents != 0)
			break;
		if ((entries[0].revents & POLLIN) == 0)
			continue;
		int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
		if (client < 0)
			continue;
		// A client that stalls holds only its own thread, and only until its time limit.
		std::thread([&server, client] { server.Serve(client); }).detach();
	}
	close(listener);
	// Connection threads may still be writing their last line; take the lock so it stays whole.
	std::lock_guard<std::mutex> guard(sOutputLock);
	std::fflush(stdout);
	_exit(0);
}
