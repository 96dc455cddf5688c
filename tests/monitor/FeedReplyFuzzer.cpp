#include "FeedReply.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Any reply, however malformed, is walked to its end; every item is one line per field and
// there are fewer items than markers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string reply = size > 0 ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
	size_t markers = 0;
	for (size_t position = reply.find("%%"); position != std::string::npos;
	     position = reply.find("%%", position + 2))
		markers++;
	size_t items = 0;
	WalkFeedReply(reply, [&](const FeedItem& item) {
		if (item.name.find('\n') != std::string::npos || item.url.find('\n') != std::string::npos)
			std::abort();
		items++;
	});
	if (items > 0 && items >= markers)
		std::abort();
	return 0;
}
