#include "FeedCheck.h"

#include <Handler.h>
#include <Message.h>
#include <Messenger.h>
#include <NetEndpoint.h>
#include <String.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "FeedReply.h"
#include "FeedRequest.h"
#include "FeedTrouble.h"
#include "Settings.h"
#include "SiteConstants.h"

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
	if (proxyServer.Length() == 0) {
		if (!Connect(endpoint, SITE_HOST, kDirectPort, false))
			return -1;
		request = DirectFeedRequest(SITE_HOST);
	} else {
		ProxiedFeedRequest proxied =
		        ProxiedFeedRequestFor(SITE_HOST, proxyAuth.String(), static_cast<size_t>(proxyAuth.Length()));
		Echo(proxied.echo);
		// A port beyond 65535 is handed on as stored; the connect refuses it.
		int port = proxyPort > 65535 ? -1 : static_cast<int>(proxyPort);
		if (!Connect(endpoint, proxyServer.String(), port, true))
			return -1;
		request = std::move(proxied.request);
	}
	// A failed send is not looked at: the receive that follows then yields nothing.
	endpoint.Send(request.data(), request.size(), 0);

	WalkFeedReply(ReceiveFeedReply(endpoint, FEED_REPLY_LIMIT, FEED_REPLY_SILENCE),
	              [&](const FeedItem& item) { Deliver(*messenger, item); });

	messenger.reset();
	endpoint.Close();
	return 0;
}

std::string ReceiveFeedReply(BNetEndpoint& endpoint, bigtime_t limit, bigtime_t silence)
{
	// One reply may come in several pieces (headers and body written apart), so a single
	// receive would lose every record behind the first piece.
	char buffer[FEED_REPLY_SIZE];
	size_t received = 0;
	bigtime_t deadline = system_time() + limit;
	while (received < sizeof(buffer)) {
		bigtime_t left = deadline - system_time();
		if (left <= 0)
			break;
		bigtime_t wait = received == 0 ? left : std::min(left, silence);
		if (endpoint.WaitForReadable(wait) != B_OK)
			break;
		ssize_t count = endpoint.Receive(buffer + received, sizeof(buffer) - received, 0);
		if (count <= 0)
			break;
		received += static_cast<size_t>(count);
	}
	return std::string(buffer, received);
}
