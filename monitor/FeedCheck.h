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

// The most a reply may hold; a record that this cuts off is never delivered.
constexpr size_t FEED_REPLY_SIZE = 4096;
// A connect gives up after this long.
constexpr bigtime_t FEED_CONNECT_LIMIT = 10000000;
// The reply is awaited at most this long, and ends once no byte has come for FEED_REPLY_SILENCE.
constexpr bigtime_t FEED_REPLY_LIMIT = 30000000;
constexpr bigtime_t FEED_REPLY_SILENCE = 250000;

// Starts one check for `view`, which must be attached to a looper: makes a new messenger to it
// and a thread running RetrieveFromWendra with the messenger, and resumes the thread at once.
// Never waits for it. Returns the thread's id, which the caller need not keep; when the thread
// cannot be made, deletes the messenger and returns the (negative) error.
thread_id StartFeedCheck(const BHandler* view);

// The thread function. `data` is a BMessenger made with new; the thread owns it and deletes it on
// every path. Ends with 0 after a check that ran to its end, whatever the reply held, and with -1
// when the connection could not be made.
int32 RetrieveFromWendra(void* data);

// Receives into one buffer of FEED_REPLY_SIZE bytes until it is full, the peer closes, `silence`
// has passed after the last byte, or `limit` has passed in all. The bytes received; a failed
// first receive gives an empty reply.
std::string ReceiveFeedReply(BNetEndpoint& endpoint, bigtime_t limit, bigtime_t silence);
