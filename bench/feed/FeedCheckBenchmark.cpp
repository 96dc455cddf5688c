// One feed check's network part (connect, request, the reply received to its end, the records
// walked) against a peer on 127.0.0.1 that keeps every connection open after its reply, as an
// HTTP/1.1 server may: with Content-Length and chunked. Beside it, curl fetching the same reply
// from the same peer, timed by curl itself (its time_total), so that starting the program is not
// counted. The reporter's ratio is curl's time over ours: at least 0.5 means at most twice curl's.
#include "RatioReporter.h"

#include "FeedCheck.h"
#include "FeedReply.h"
#include "FeedRequest.h"
#include "SiteConstants.h"

#include <NetEndpoint.h>

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kBody = "%%\nSnow_drift\n1.0\nhttp://wendra.example/snow_drift\n"
                          "%%\nLanternfish\n2.3\nhttp://wendra.example/lanternfish\n"
                          "%%\nKettle\n0.9\nhttp://wendra.example/kettle\n%%\n";

std::string SizedReply()
{
	return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(kBody.size()) +
	       "\r\n\r\n" + kBody;
}

std::string ChunkedReply()
{
	std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
	for (size_t at = 0; at < kBody.size(); at += 40) {
		const std::string chunk = kBody.substr(at, 40);
		char size[16];
		std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
		reply += size + chunk + "\r\n";
	}
	return reply + "0\r\n\r\n";
}

// Answers every request on a connection with reply and leaves the connection open until the
// client closes it. One thread a connection, each ending with its connection.
class KeepAlivePeer {
public:
	explicit KeepAlivePeer(std::string reply) : fReply(std::move(reply))
	{
		fListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t length = sizeof address;
		if (fListener < 0 || bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
		    listen(fListener, 64) != 0 ||
		    getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
			std::perror("feed_bench: cannot listen on 127.0.0.1");
			std::exit(1);
		}
		fPort = ntohs(address.sin_port);
		fAcceptor = std::thread([this] { Accept(); });
	}

	~KeepAlivePeer()
	{
		fStopping = true;
		shutdown(fListener, SHUT_RDWR);
		fAcceptor.join();
		// Each connection's thread sees the stop within a second of its poll.
		while (fServing.load() > 0)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		close(fListener);
	}

	int Port() const { return fPort; }

private:
	void Accept()
	{
		for (;;) {
			const int fd = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
			if (fd < 0) {
				if (fStopping)
					return;
				continue;
			}
			// Detached: a benchmark makes thousands of connections, each thread ending with its own.
			fServing++;
			std::thread([this, fd] {
				Serve(fd);
				fServing--;
			}).detach();
		}
	}

	void Serve(int fd)
	{
		std::string request;
		char buffer[1024];
		for (;;) {
			pollfd entry = {fd, POLLIN, 0};
			if (poll(&entry, 1, 1000) <= 0 && fStopping)
				break;
			const ssize_t count = read(fd, buffer, sizeof buffer);
			if (count <= 0)
				break;
			request.append(buffer, static_cast<size_t>(count));
			// Each request ends with an empty line; the reply goes out and the connection stays.
			for (size_t end; (end = request.find("\n\n")) != std::string::npos ||
			                 (end = request.find("\r\n\r\n")) != std::string::npos;) {
				request.erase(0, end + (request[end] == '\n' ? 2 : 4));
				if (write(fd, fReply.data(), fReply.size()) < 0)
					break;
			}
		}
		close(fd);
	}

	const std::string fReply;
	int fListener = -1;
	int fPort = 0;
	std::atomic<bool> fStopping{false};
	std::thread fAcceptor;
	std::atomic<int> fServing{0};
};

using Clock = std::chrono::steady_clock;

void CheckOurs(benchmark::State& state, const KeepAlivePeer& peer)
{
	const std::string request = DirectFeedRequest(SITE_HOST);
	size_t items = 0;
	for (auto _ : state) {
		const Clock::time_point start = Clock::now();
		BNetEndpoint endpoint(SOCK_STREAM);
		if (endpoint.Connect("127.0.0.1", peer.Port()) != B_OK) {
			state.SkipWithError("cannot connect");
			break;
		}
		endpoint.Send(request.data(), request.size(), 0);
		WalkFeedReply(ReceiveFeedReply(endpoint, FEED_REPLY_LIMIT, FEED_REPLY_SILENCE),
		              [&](const FeedItem&) { items++; });
		endpoint.Close();
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
	}
	if (items != 3 * static_cast<size_t>(state.iterations()))
		state.SkipWithError("the check did not deliver the three items");
}

void CheckCurl(benchmark::State& state, const KeepAlivePeer& peer)
{
	const std::string command =
	        "curl -s -o /dev/null -w '%{time_total}' http://127.0.0.1:" + std::to_string(peer.Port()) +
	        FEED_PATH + " 2>/dev/null";
	for (auto _ : state) {
		FILE* curl = popen(command.c_str(), "r");
		double seconds = -1;
		if (curl == nullptr || std::fscanf(curl, "%lf", &seconds) != 1 || pclose(curl) != 0 || seconds <= 0) {
			state.SkipWithError("curl is missing or failed");
			break;
		}
		state.SetIterationTime(seconds);
	}
}

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	const KeepAlivePeer sized(SizedReply());
	const KeepAlivePeer chunked(ChunkedReply());
	using benchmark::State;
	struct Work {
		const char* name;
		const KeepAlivePeer& peer;
	};
	for (const Work& work : {Work{"KeepAliveSized", sized}, Work{"KeepAliveChunked", chunked}}) {
		const KeepAlivePeer* peer = &work.peer;
		benchmark::RegisterBenchmark((std::string(work.name) + "/ours").c_str(),
		                             [peer](State& s) { CheckOurs(s, *peer); })
		        ->UseManualTime()
		        ->Unit(benchmark::kMicrosecond);
		// Each run of curl starts a program: a few dozen are enough for a median.
		benchmark::RegisterBenchmark((std::string(work.name) + "/curl").c_str(),
		                             [peer](State& s) { CheckCurl(s, *peer); })
		        ->UseManualTime()
		        ->Iterations(40)
		        ->Unit(benchmark::kMicrosecond);
	}
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
