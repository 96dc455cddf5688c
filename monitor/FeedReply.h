// The feed reply cut into items. The reply is the raw HTTP reply: status line and headers stand
// before the first "%%" marker and are never an item, as is any text after the last marker.
#pragma once

#include <functional>
#include <string>

struct FeedItem {
	std::string name; // line 1, " - ", line 2 of the record
	std::string url;  // line 3 of the record
};

// Builds the item of one record (the text between two markers). A record that lacks lines gives
// each field up to the next line feed or to the record's end; an empty record, empty fields.
FeedItem FeedItemFromRecord(std::string record);

// Walks `reply` from its end: the record nearest the end is handed to `deliver` first, the first
// record last. Each record is cut out of the reply only after `deliver` has returned for the one
// before it. A marker at position 0 never opens a record.
void WalkFeedReply(std::string reply, const std::function<void(const FeedItem&)>& deliver);
