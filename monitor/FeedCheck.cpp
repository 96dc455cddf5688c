#include "FeedCheck.h"

#include <Handler.h>
#include <Message.h>
#include <Messenger.h>
#include <NetEndpoint.h>
#include <String.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "FeedCheckFraming.h"
#include "FeedReply.h"
#include "FeedRequest.h"
#include "FeedTrouble.h"
#include "Settings.h"
#include "SiteConstants.h"
#include "TroubleReport.h"

namespace {

constexpr int kDirectPort = 80;

// One write, so that the echoes of overlapping checks never interleave.
void Echo(const std::string& text)
{
	const std::string line = text + "\n";
	std::fwrite(line.data(), 1, line.size(), stdout);
	std::fflush(stdout);
}

// Synchronous, without time limits: the view has handled this item before the next record is
// cut. When the view has gone the send fails at once, which is all the check needs to know.
void Deliver(const BMessenger& messenger, const FeedItem& item)
{
	BMessage notification(FEED_ITEM_NOTIFICATION);
	notification.AddString("name", item.name.c_str());
	notification.AddString("be:url", item.url.c_str());
	BMessage reply;
	messenger.SendMessage(&notification, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
}

// A check that cannot connect is not worth a line of its own; the start and the end of a run of
// them are.
bool Connect(BNetEndpoint& endpoint, const char* host, int port, bool proxy)
{
	status_t status = endpoint.Connect(host, port);
	if (status != B_OK) {
		ReportFeedConnectFailed(host, port, proxy, status);
		return false;
	}
	ReportFeedConnected(host, port, proxy);
	return true;
}

TroubleReport& ReplyTrouble()
{
	// Never destroyed: a check thread may still end after main has returned.
	static TroubleReport* report = new TroubleReport;
	return *report;
}

// A broken reply is said once while replies break the same way, and once more when one is whole.
void ReportReply(const std::string& trouble, const char* host, int port, bool proxy)
{
	const std::string where = std::string(proxy ? "the proxy " : "") + host + " port " + std::to_string(port);
	if (trouble.empty())
		ReplyTrouble().Fine("Newsperch: the replies from " + where + " are whole again");
	else
		ReplyTrouble().Trouble("Newsperch: the reply from " + where + " broke off: " + trouble +
		                       "; only the items before that are listed");
}

} // namespace

thread_id StartFeedCheck(const BHandler* view)
{
	BMessenger* messenger = new BMessenger(view);
	thread_id thread = spawn_thread(RetrieveFromWendra, FEED_CHECK_THREAD_NAME, B_NORMAL_PRIORITY, messenger);
	if (thread < 0) {
		delete messenger;
		return thread;
	}
	resume_thread(thread);
	return thread;
}

int32 RetrieveFromWendra(void* data)
{
	std::unique_ptr<BMessenger> messenger(static_cast<BMessenger*>(data));

	BString proxyServer;
	BString proxyAuth;
	uint32 proxyPort = 0;
	uint32 pollInterval = 0;
	LoadSettings(&proxyServer, &proxyAuth, &proxyPort, &pollInterval);

	BNetEndpoint endpoint(SOCK_STREAM);
	endpoint.SetConnectTimeout(FEED_CONNECT_LIMIT);
	std::string request;
	const bool proxy = proxyServer.Length() != 0;
	const char* host = proxy ? proxyServer.String() : SITE_HOST;
	int port = kDirectPort;
	if (!proxy) {
		if (!Connect(endpoint, SITE_HOST, kDirectPort, false))
			return -1;
		request = DirectFeedRequest(SITE_HOST);
	} else {
		ProxiedFeedRequest proxied =
		        ProxiedFeedRequestFor(SITE_HOST, proxyAuth.String(), static_cast<size_t>(proxyAuth.Length()));
		Echo(proxied.echo);
		// A port beyond 65535 is handed on as stored; the connect refuses it.
		port = proxyPort > 65535 ? -1 : static_cast<int>(proxyPort);
		if (!Connect(endpoint, proxyServer.String(), port, true))
			return -1;
		request = std::move(proxied.request);
	}
	// A failed send is not looked at: the receive that follows then yields nothing.
	endpoint.Send(request.data(), request.size(), 0);

	std::string trouble;
	std::string reply = ReceiveFeedReply(endpoint, FEED_REPLY_LIMIT, FEED_REPLY_SILENCE, &trouble);
	ReportReply(trouble, host, port, proxy);
	WalkFeedReply(std::move(reply), [&](const FeedItem& item) { Deliver(*messenger, item); });

	messenger.reset();
	endpoint.Close();
	return 0;
}

std::string ReceiveFeedReply(BNetEndpoint& endpoint, bigtime_t limit, bigtime_t silence, std::string* trouble)
{
	// One reply may come in several pieces (headers and body written apart), so a single
	// receive would lose every record behind the first piece. A peer that keeps the connection
	// open is left at the reply's end as its framing gives it, not waited on for the silence.
	FeedReplyFraming framing(FEED_REPLY_SIZE);
	char buffer[FEED_REPLY_SIZE];
	bool received = false;
	bool ended = false;
	bigtime_t deadline = system_time() + limit;
	while (!ended) {
		bigtime_t left = deadline - system_time();
		if (left <= 0)
			break;
		bigtime_t wait = received ? std::min(left, silence) : left;
		if (endpoint.WaitForReadable(wait) != B_OK)
			break;
		ssize_t count = endpoint.Receive(buffer, sizeof(buffer), 0);
		if (count <= 0)
			break;
		received = true;
		ended = !framing.Take(buffer, static_cast<size_t>(count));
	}
	if (!ended)
		framing.Cut();
	if (trouble != nullptr)
		*trouble = framing.Trouble();
	return framing.Text();
}
