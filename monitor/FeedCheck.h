// The feed check: one short-lived thread per check fetches the site's feed once and hands each
// of its records to the view as an item notification, the record nearest the reply's end first.
#pragma once

#include <OS.h>
#include <SupportDefs.h>

#include <string>

#include "MessageCodes.h"

class BHandler;
class BNetEndpoint;

// Each record goes to the view as a FEED_ITEM_NOTIFICATION (MessageCodes.h).
// The two dots are the system's own: the thread has always had this name.
constexpr const char* FEED_CHECK_THREAD_NAME = "Checking Wendra for updates..";

// The most a reply's text may hold, its head and its decoded body together; a record that this
// cuts off is never delivered.
constexpr size_t FEED_REPLY_SIZE = 4096;
// A connect gives up after this long.
constexpr bigtime_t FEED_CONNECT_LIMIT = 10000000;
// The reply is awaited at most this long, and ends once no byte has come for FEED_REPLY_SILENCE
// (unless its framing ended it before).
constexpr bigtime_t FEED_REPLY_LIMIT = 30000000;
constexpr bigtime_t FEED_REPLY_SILENCE = 250000;

// Starts one check for `view`, which must be attached to a looper: makes a new messenger to it
// and a thread running RetrieveFromWendra with the messenger, and resumes the thread at once.
// Never waits for it. Returns the thread's id, which the caller need not keep; when the thread
// cannot be made, deletes the messenger and returns the (negative) error.
thread_id StartFeedCheck(const BHandler* view);

// The thread function. `data` is a BMessenger made with new; the thread owns it and deletes it on
// every path. Ends with 0 after a check that ran to its end, whatever the reply held, and with -1
// when the connection could not be made. A reply whose framing was broken (a bad chunk size, a
// body that ends before its length or its last chunk) is said on standard error when such
// trouble starts and once more when a reply is whole again; its records before the fault are
// delivered all the same.
int32 RetrieveFromWendra(void* data);

// Receives the reply (FeedCheckFraming.h) until it ends: at its Content-Length, at its last chunk,
// at a fault of its framing, with FEED_REPLY_SIZE bytes of text, when the peer closes, when
// `silence` has passed after the last byte, or when `limit` has passed in all. The text the
// record walk reads: the head as received and the body decoded; a failed first receive gives an
// empty text. *trouble, when given, is set to what was wrong with the framing, or emptied.
std::string ReceiveFeedReply(BNetEndpoint& endpoint, bigtime_t limit, bigtime_t silence,
                             std::string* trouble = nullptr);
