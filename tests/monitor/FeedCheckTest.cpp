/*
 * Runs feed checks against scripted peers on the loopback interface and compares what was sent,
 * echoed, delivered and returned. For a whole check, a test starts a peer, writes settings that
 * lead to it (or redirects the site's host), puts a recording view into a running looper, starts
 * the check and waits for its thread to end. The items reach the view on the looper's thread, the
 * last record of a reply first, and the test reads them back under a lock. Two further tests call
 * ReceiveFeedReply directly, to see where a reply ends. Waits on check threads and asynchronous
 * receives have a deadline, so a hang shows as a failure.
 */
#include "FeedCheck.h"
#include "FeedRequest.h"
#include "HttpPeer.h"
#include "LoopbackSocket.h"
#include "SiteConstants.h"
#include "TestFolders.h"
#include "ThreadExit.h"

#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <NetEndpoint.h>
#include <NetHost.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 20s;
// The same time as kDeadline, in the unit that ReceiveFeedReply takes; the two must change
// together, because the framing tests rely on twice this value outlasting kDeadline.
constexpr bigtime_t kDeadlineMicroseconds = 20000000;

using loopback::HttpPeer;
using Script = HttpPeer::Script;

// ---- The view: a handler in a running looper that records the item notifications ----

struct Delivered {
	std::string name;
	std::string url;
	bool operator==(const Delivered&) const = default;
};

// Lets a failed comparison print the items; PrintToString quotes them, so blanks and control
// characters show.
std::ostream& operator<<(std::ostream& out, const Delivered& item)
{
	return out << "{" << testing::PrintToString(item.name) << ", " << testing::PrintToString(item.url) << "}";
}

enum class Leaving { Never, RemoveHandler, QuitLooper };

// Records items on the looper's thread while the test reads them from its own, hence the lock
// around the list and the count. It can also take itself or its looper away once a given number of
// items has come, to try a check whose target vanishes.
class RecordingView : public BHandler {
public:
	RecordingView(Leaving leaving, size_t leaveAfter)
	    : BHandler("recording view"), fLeaving(leaving), fLeaveAfter(leaveAfter)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != FEED_ITEM_NOTIFICATION) {
			BHandler::MessageReceived(message);
			return;
		}
		const char* name = "(none)";
		const char* url = "(none)";
		message->FindString("name", &name);
		message->FindString("be:url", &url);
		size_t count;
		{
			std::lock_guard<std::mutex> guard(fLock);
			fItems.push_back({name, url});
			// Adds one when the sender is not blocked waiting for a reply, that is, when the item
			// was posted and not sent synchronously.
			fUnawaited += !message->IsSourceWaiting();
			count = fItems.size();
		}
		// Acts on the copied count after the lock is released. The item that triggers the leaving
		// is already recorded, and a leaveAfter of 0 never matches, since the count is at least 1
		// here.
		if (count == fLeaveAfter && fLeaving == Leaving::RemoveHandler)
			Looper()->RemoveHandler(this);
		else if (count == fLeaveAfter && fLeaving == Leaving::QuitLooper)
			Looper()->PostMessage(B_QUIT_REQUESTED);
	}

	std::vector<Delivered> Items()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fItems;
	}

	// Items whose check did not wait for this view to handle them.
	size_t Unawaited()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fUnawaited;
	}

private:
	const Leaving fLeaving;
	const size_t fLeaveAfter;
	std::mutex fLock;
	std::vector<Delivered> fItems;
	size_t fUnawaited = 0;
};

// Owns the view but not the looper, which deletes itself when it quits. Since the looper may go
// first, it is kept as a messenger, which can tell that its target is gone, and not as a pointer.
class ViewHost {
public:
	explicit ViewHost(Leaving leaving = Leaving::Never, size_t leaveAfter = 0)
	    : fView(std::make_unique<RecordingView>(leaving, leaveAfter))
	{
		BLooper* looper = new BLooper("view host");
		// A looper must be locked while a handler is added to it.
		looper->Lock();
		looper->AddHandler(fView.get());
		looper->Unlock();
		fThread = looper->Run();
		fLooper = BMessenger(nullptr, looper);
	}

	~ViewHost()
	{
		BLooper* looper = nullptr;
		// Fails when the looper has already quit by itself, and then there is nothing left to take
		// down. When it succeeds, the lock keeps the looper alive until Quit().
		if (fLooper.LockTarget()) {
			fLooper.Target(&looper);
			looper->RemoveHandler(fView.get());
			// Quit() must be called with the looper locked and destroys it, so no Unlock()
			// follows.
			looper->Quit();
		}
		// A looper that quit by itself may still be letting go of the view on its thread: the view
		// goes only once that thread has ended.
		status_t ignored;
		wait_for_thread(fThread, &ignored);
	}

	ViewHost(const ViewHost&) = delete;
	ViewHost& operator=(const ViewHost&) = delete;

	RecordingView* View() { return fView.get(); }

private:
	std::unique_ptr<RecordingView> fView;
	BMessenger fLooper;
	thread_id fThread = -1;
};

// ---- The settings a check reads, in a settings folder of the test's own ----

class SettingsFolder {
public:
	explicit SettingsFolder(const std::string& keys) : fFolder("feed-check")
	{
		fFolder.WriteSettings("[Newsperch]\n" + keys);
	}

private:
	PrivateSettingsFolder fFolder;
};

std::string ProxySettings(int port, const std::string& credentials)
{
	std::string keys = "ProxyServer=127.0.0.1\nProxyPort=" + std::to_string(port) + "\n";
	// Without credentials the key is left out altogether, not written with an empty value.
	if (!credentials.empty())
		keys += "ProxyAuth=" + credentials + "\n";
	return keys;
}

// The check's exit code, or nothing when it did not end within the deadline.
std::optional<status_t> WaitForCheck(thread_id thread)
{
	return WaitForThreadExit(thread, kDeadline);
}

// Neither a length nor a chunked coding is given, so nothing in these headers tells where the body
// ends.
const char kHeaders[] = "HTTP/1.1 200 OK\nContent-Type: text/plain\n\n";
// A marker line closes one record and opens the next; between markers stand name, version and
// address. The view gets name and version joined by " - ", and the last record comes first.
const char kTwoRecords[] = "%%\nAlpha\n1.0\nhttp://a.example/\n%%\nBeta\n2.0\nhttp://b.example/\n%%\n";
const std::vector<Delivered> kTwoItems = {{"Beta - 2.0", "http://b.example/"},
                                          {"Alpha - 1.0", "http://a.example/"}};

// A reply longer than one buffer: numbered records of equal length after the headers, and the
// items of the records whose closing marker lies wholly within the first FEED_REPLY_SIZE bytes,
// in delivery order.
std::string LongReply(std::vector<Delivered>* delivered)
{
	std::string reply = kHeaders;
	std::vector<Delivered> complete;
	for (int i = 0; reply.size() < 2 * FEED_REPLY_SIZE; i++) {
		std::string number = std::to_string(1000 + i);
		// The four-digit number keeps each record at 84 bytes. After 42 bytes of headers the first
		// record ends at byte 126 and counts as complete if 128 bytes fit, its closing marker
		// included.
		reply += "%%\nItem " + number + "\n1.0\nhttp://items.example/" + number + "/" + std::string(40, 'x') +
		         "\n";
		// Complete when the marker that closes it, the next record's, still fits.
		if (reply.size() + 2 <= FEED_REPLY_SIZE)
			complete.push_back({"Item " + number + " - 1.0",
			                    "http://items.example/" + number + "/" + std::string(40, 'x')});
	}
	// Closes the last record, which lies beyond the first FEED_REPLY_SIZE bytes and so is not
	// among the expected items.
	reply += "%%\n";
	*delivered = {complete.rbegin(), complete.rend()};
	return reply;
}

TEST(FeedCheckTest, ProxiedCheckEchoesSendsAndDeliversTheRecords)
{
	std::vector<Delivered> longItems;
	const std::string longReply = LongReply(&longItems);
	const std::string longCredentials = std::string(195, 'u') + ":pass";
	struct Case {
		const char* what;
		std::string credentials;
		Script script;
		std::vector<Delivered> want;
	};
	// The second case breaks off inside Alpha's address, so its record comes out right only if the
	// pieces are joined before they are parsed. The last two open a connection but yield no reply,
	// which still counts as a check that ended well.
	const Case cases[] = {
	        {"the reply in one piece, no credentials",
	         "",
	         {.pieces = {{0ms, kHeaders + std::string(kTwoRecords)}}},
	         kTwoItems},
	        {"the reply in pieces with pauses, credentials",
	         "Aladdin:open sesame",
	         {.pieces = {{0ms, kHeaders},
	                     {80ms, "%%\nAlpha\n1.0\nhttp://a.ex"},
	                     {80ms, "ample/\n%%\nBeta\n2.0\nhttp://b.example/\n%%\n"}}},
	         kTwoItems},
	        {"more than one buffer, credentials of 200 bytes",
	         longCredentials,
	         {.pieces = {{0ms, longReply}}},
	         longItems},
	        {"a peer that answers nothing", "", {}, {}},
	        {"a peer that closes at once", "Aladdin:open sesame", {.closeAtOnce = true}, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// Guards the table itself: a line break in the credentials would end the ProxyAuth line
		// early, and the check would read another value than the expected request is built from.
		ASSERT_EQ(c.credentials.find_first_of(";\n"), std::string::npos);
		HttpPeer peer(c.script);
		ASSERT_NE(peer.Port(), 0);
		SettingsFolder settings(ProxySettings(peer.Port(), c.credentials));
		ViewHost host;

		testing::internal::CaptureStdout();
		thread_id thread = StartFeedCheck(host.View());
		ASSERT_GE(thread, 0);
		std::optional<status_t> exit = WaitForCheck(thread);
		// Fetched after the thread has ended, so that the whole echo is in it, and before the
		// assertion on the exit, which would otherwise leave the capture open for the next test.
		std::string echoed = testing::internal::GetCapturedStdout();
		ASSERT_TRUE(exit.has_value()) << "the check did not end";
		EXPECT_EQ(*exit, 0);

		ProxiedFeedRequest expected =
		        ProxiedFeedRequestFor(SITE_HOST, c.credentials.data(), c.credentials.size());
		EXPECT_EQ(echoed, expected.echo + "\n");
		if (c.script.closeAtOnce)
			EXPECT_TRUE(peer.Requests().empty());
		else
			EXPECT_EQ(peer.Requests(), std::vector<std::string>{expected.request});
		EXPECT_EQ(host.View()->Items(), c.want);
		EXPECT_EQ(host.View()->Unawaited(), 0u) << "each item is sent synchronously";

		// The name and priority are read after the thread has ended, so this relies on them
		// outliving it.
		char name[64];
		ASSERT_EQ(get_thread_name(thread, name, sizeof(name)), B_OK);
		EXPECT_STREQ(name, "Checking Wendra for updates..");
		EXPECT_EQ(get_thread_priority(thread), B_NORMAL_PRIORITY);
	}
}

TEST(FeedCheckTest, DirectCheckAsksTheSiteHostOnPort80AndSendsNoCredentials)
{
	HttpPeer peer(kHeaders + std::string(kTwoRecords));
	ASSERT_NE(peer.Port(), 0);
	NetRedirect redirect(SITE_HOST, 80, "127.0.0.1", peer.Port());
	// A proxy port and credentials without a ProxyServer: the check must still go direct, and the
	// exact comparison of the request below shows that no credentials went with it.
	SettingsFolder settings("ProxyAuth=Aladdin:open sesame\nProxyPort=3128\n");
	ViewHost host;

	testing::internal::CaptureStdout();
	std::optional<status_t> exit = WaitForCheck(StartFeedCheck(host.View()));
	std::string echoed = testing::internal::GetCapturedStdout();
	ASSERT_TRUE(exit.has_value()) << "the check did not end";
	EXPECT_EQ(*exit, 0);
	EXPECT_EQ(echoed, "");
	EXPECT_EQ(peer.Requests(), std::vector<std::string>{"GET /backend/recent HTTP/1.1\nHost: " +
	                                                    std::string(SITE_HOST) + "\n\n"});
	EXPECT_EQ(host.View()->Items(), kTwoItems);
}

TEST(FeedCheckTest, ConnectionThatFailsEndsTheCheckWithMinusOne)
{
	const int closedPort = loopback::ClosedPort();
	NetRedirect redirect(SITE_HOST, 80, "127.0.0.1", closedPort);
	struct Case {
		const char* what;
		std::string keys;
	};
	// The direct case meets the closed port through the redirect. Port 70000 is above 65535 and
	// must fail as well, not wrap round to 70000 - 65536 = 4464.
	const Case cases[] = {
	        {"direct", ""},
	        {"through a proxy", ProxySettings(closedPort, "")},
	        {"through a proxy on a port out of range", "ProxyServer=127.0.0.1\nProxyPort=70000\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		SettingsFolder settings(c.keys);
		ViewHost host;
		testing::internal::CaptureStdout();
		std::optional<status_t> exit = WaitForCheck(StartFeedCheck(host.View()));
		testing::internal::GetCapturedStdout();
		ASSERT_TRUE(exit.has_value()) << "the check did not end";
		EXPECT_EQ(*exit, -1);
		EXPECT_TRUE(host.View()->Items().empty());
	}
}

TEST(FeedCheckTest, ChecksOverlapEachWithItsOwnConnection)
{
	constexpr size_t kChecks = 3;
	// The peer answers only once all three requests are in, so the checks must run side by side.
	HttpPeer peer({.pieces = {{0ms, kHeaders + std::string(kTwoRecords)}}, .holdUntilRequests = kChecks});
	ASSERT_NE(peer.Port(), 0);
	SettingsFolder settings(ProxySettings(peer.Port(), ""));
	ViewHost host;

	testing::internal::CaptureStdout();
	std::vector<thread_id> threads;
	for (size_t i = 0; i < kChecks; i++)
		threads.push_back(StartFeedCheck(host.View()));
	std::vector<std::optional<status_t>> exits;
	// All the threads are waited for before the capture ends, since they share the one standard
	// output.
	for (thread_id thread : threads)
		exits.push_back(WaitForCheck(thread));
	std::string echoed = testing::internal::GetCapturedStdout();

	for (const std::optional<status_t>& exit : exits) {
		ASSERT_TRUE(exit.has_value()) << "a check did not end";
		EXPECT_EQ(*exit, 0);
	}
	EXPECT_EQ(peer.Requests().size(), kChecks);
	// Each check's echo stands whole, however the checks interleave.
	const std::string echo = ProxiedFeedRequestFor(SITE_HOST, "", 0).echo + "\n";
	EXPECT_EQ(echoed, echo + echo + echo);
	std::vector<Delivered> items = host.View()->Items();
	ASSERT_EQ(items.size(), kChecks * kTwoItems.size());
	// Items of different checks may interleave, so they are counted and not compared in order: 3
	// checks with 2 items each give 6, of which 3 must be Beta, the first of kTwoItems.
	size_t betas = 0;
	for (const Delivered& item : items)
		betas += item == kTwoItems[0];
	EXPECT_EQ(betas, kChecks);
}

TEST(FeedCheckTest, ViewThatGoesAwayWhileACheckDelivers)
{
	std::string reply = kHeaders;
	for (int i = 0; i < 5; i++)
		reply += "%%\nItem " + std::to_string(i) + "\n1.0\nhttp://items.example/\n";
	reply += "%%\n";
	struct Case {
		const char* what;
		Leaving leaving;
	};
	const Case cases[] = {
	        {"the handler leaves its looper", Leaving::RemoveHandler},
	        {"the looper quits", Leaving::QuitLooper},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		HttpPeer peer(reply);
		ASSERT_NE(peer.Port(), 0);
		SettingsFolder settings(ProxySettings(peer.Port(), ""));
		// The view leaves at its first item. That is Item 4, the last record, so the four others
		// find no target, and the check must still end with 0.
		ViewHost host(c.leaving, 1);

		testing::internal::CaptureStdout();
		std::optional<status_t> exit = WaitForCheck(StartFeedCheck(host.View()));
		testing::internal::GetCapturedStdout();
		ASSERT_TRUE(exit.has_value()) << "the check did not end";
		EXPECT_EQ(*exit, 0);
		EXPECT_EQ(host.View()->Items(), (std::vector<Delivered>{{"Item 4 - 1.0", "http://items.example/"}}));
	}
}

TEST(FeedCheckTest, ReplyEndsAtSilenceAtTheLimitOrWhenTheBufferIsFull)
{
	const std::string longReply(FEED_REPLY_SIZE + 1000, 'r');
	struct Case {
		const char* what;
		Script script;
		bigtime_t limit;
		std::string want;
	};
	// The limits are in microseconds: 0.2 seconds for the silent peer, 10 seconds for the others,
	// so that there the silence or the full buffer ends the reply first. The 50 ms pause has to
	// stay below FEED_REPLY_SILENCE and the 2 s pause above it.
	const Case cases[] = {
	        {"a peer that never answers gives an empty reply at the limit", {.neverClose = true}, 200000, ""},
	        {"a pause longer than the silence ends the reply",
	         {.pieces = {{0ms, "first"}, {50ms, " second"}, {2s, " late"}}},
	         10000000,
	         "first second"},
	        {"the buffer full ends the reply",
	         {.pieces = {{0ms, longReply}}},
	         10000000,
	         longReply.substr(0, FEED_REPLY_SIZE)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		HttpPeer peer(c.script);
		ASSERT_NE(peer.Port(), 0);
		BNetEndpoint endpoint;
		ASSERT_EQ(endpoint.Connect("127.0.0.1", peer.Port()), B_OK);
		ASSERT_EQ(endpoint.Send("GET\n\n", 5), 5);
		// Runs on another thread so that the wait can have a deadline. The future is declared
		// after the endpoint and its destructor waits for the task, so the captured references
		// stay valid even when an assertion leaves the loop early.
		auto reply = std::async(std::launch::async,
		                        [&] { return ReceiveFeedReply(endpoint, c.limit, FEED_REPLY_SILENCE); });
		ASSERT_EQ(reply.wait_for(kDeadline), std::future_status::ready);
		EXPECT_EQ(reply.get(), c.want);
	}
}

// A peer that keeps the connection open after its reply: only the reply's framing can end it in
// time, since the silence given is longer than the test's deadline.
TEST(FeedCheckTest, ReplyFromAPeerThatKeepsTheConnectionEndsWhereItsFramingSays)
{
	const std::string body = kTwoRecords;
	const std::string sized =
	        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
	const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
	// Chunk boundaries inside the first record and inside the marker after it.
	const size_t inRecord = body.find("Alpha") + 3;
	const size_t inMarker = body.find("%%\nBeta") + 1;
	// Writes one chunk: the size in hexadecimal, then the bytes. The cuts fall at 6 and 32 of the
	// body's 64 bytes, so the middle chunk holds 26 bytes and begins with "1a".
	const auto chunk = [&](size_t from, size_t to) {
		char size[16];
		std::snprintf(size, sizeof size, "%zx\r\n", to - from);
		return size + body.substr(from, to - from) + "\r\n";
	};
	struct Case {
		const char* what;
		std::vector<HttpPeer::Piece> pieces;
		std::string text;
		std::string trouble;
	};
	// The expected text is the headers as sent and the body without its chunk framing. Bytes past
	// the Content-Length are dropped, and a bad chunk size keeps what came before it.
	const Case cases[] = {
	        {"Content-Length, with more bytes after the length",
	         {{0ms, sized + body.substr(0, 10)}, {50ms, body.substr(10) + "%%\nLate\n1\nu\n%%\n"}},
	         sized + body,
	         ""},
	        {"chunked, the chunks written apart",
	         {{0ms, chunked + chunk(0, inRecord)},
	          {50ms, chunk(inRecord, inMarker)},
	          {50ms, chunk(inMarker, body.size()) + "0\r\n\r\n"}},
	         chunked + body,
	         ""},
	        {"a bad chunk size",
	         {{0ms, chunked + chunk(0, inMarker) + "x1\r\n"}},
	         chunked + body.substr(0, inMarker),
	         "the chunk size \"x1\" is not a hexadecimal number"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		HttpPeer peer({.pieces = c.pieces, .neverClose = true});
		ASSERT_NE(peer.Port(), 0);
		BNetEndpoint endpoint;
		ASSERT_EQ(endpoint.Connect("127.0.0.1", peer.Port()), B_OK);
		ASSERT_EQ(endpoint.Send("GET\n\n", 5), 5);
		// A value that no case expects, so a whole reply passes only if the call itself empties
		// the string.
		std::string trouble = "(not set)";
		auto reply = std::async(std::launch::async, [&] {
			// Both the limit and the silence are 40 seconds, twice the deadline of the wait below,
			// so neither can end the reply in time.
			return ReceiveFeedReply(endpoint, 2 * kDeadlineMicroseconds, 2 * kDeadlineMicroseconds, &trouble);
		});
		ASSERT_EQ(reply.wait_for(kDeadline), std::future_status::ready)
		        << "the framing did not end the reply";
		EXPECT_EQ(reply.get(), c.text);
		EXPECT_EQ(trouble, c.trouble);
	}
	// A chunked body that the peer ends by closing before the last chunk.
	HttpPeer closing(chunked + chunk(0, inRecord));
	ASSERT_NE(closing.Port(), 0);
	BNetEndpoint endpoint;
	ASSERT_EQ(endpoint.Connect("127.0.0.1", closing.Port()), B_OK);
	ASSERT_EQ(endpoint.Send("GET\n\n", 5), 5);
	std::string trouble;
	// Called on the test's own thread, as the peer's closing ends the reply. The six bytes
	// received before it are kept.
	EXPECT_EQ(ReceiveFeedReply(endpoint, 2 * kDeadlineMicroseconds, FEED_REPLY_SILENCE, &trouble),
	          chunked + body.substr(0, inRecord));
	EXPECT_EQ(trouble, "the reply ended before its last chunk");
}

// Through the whole check: a chunked reply gives the items a plain one gives; a broken one gives
// the items of its whole records before the fault and says so on standard error once, and a
// whole reply after it says that the replies are whole again.
TEST(FeedCheckTest, ChunkedRepliesAndBrokenOnesThroughTheCheck)
{
	const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
	const std::string body = kTwoRecords;
	const size_t inMarker = body.find("%%\nBeta") + 1;
	const auto chunk = [&](size_t from, size_t to) {
		char size[16];
		std::snprintf(size, sizeof size, "%zx\r\n", to - from);
		return size + body.substr(from, to - from) + "\r\n";
	};
	const std::string whole = head + chunk(0, inMarker) + chunk(inMarker, body.size()) + "0\r\n\r\n";
	// The fault comes after Beta's first byte: Alpha's record is whole before it.
	const std::string broken = head + chunk(0, inMarker + 3) + "-2\r\n";
	// One peer serves all the cases, because the lines on standard error name its port and depend
	// on what earlier checks said about the same place.
	HttpPeer peer({.pieces = {{0ms, whole}}, .neverClose = true});
	ASSERT_NE(peer.Port(), 0);
	SettingsFolder settings(ProxySettings(peer.Port(), ""));
	const std::string where = "the proxy 127.0.0.1 port " + std::to_string(peer.Port());
	struct Case {
		const char* what;
		std::string reply;
		std::vector<Delivered> items;
		std::string said;
	};
	// The order matters: a fault is reported once, its repetition is silent, and the next whole
	// reply reports the recovery. The first whole reply says nothing, as no fault came before it.
	const Case cases[] = {
	        {"whole", whole, kTwoItems, ""},
	        {"broken",
	         broken,
	         {{"Alpha - 1.0", "http://a.example/"}},
	         "Newsperch: the reply from " + where +
	                 " broke off: the chunk size \"-2\" is negative; only the items before that are "
	                 "listed\n"},
	        {"broken again the same way: said once", broken, {{"Alpha - 1.0", "http://a.example/"}}, ""},
	        {"whole again", whole, kTwoItems, "Newsperch: the replies from " + where + " are whole again\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		peer.SetScript({.pieces = {{0ms, c.reply}}, .neverClose = true});
		ViewHost host;
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		std::optional<status_t> exit = WaitForCheck(StartFeedCheck(host.View()));
		std::string said = testing::internal::GetCapturedStderr();
		testing::internal::GetCapturedStdout();
		ASSERT_TRUE(exit.has_value()) << "the check did not end";
		EXPECT_EQ(*exit, 0);
		EXPECT_EQ(host.View()->Items(), c.items);
		// The connect's own line, said at the first check, is not this test's.
		const size_t connected = said.find("Newsperch: connected");
		// Cuts out that one line with its newline and leaves the rest: a line from index 0 whose
		// newline is at 50 loses 51 characters.
		if (connected != std::string::npos)
			said.erase(connected, said.find('\n', connected) + 1 - connected);
		EXPECT_EQ(said, c.said);
	}
}

} // namespace
