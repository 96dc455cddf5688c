#include "FeedReply.h"

#include <sys/types.h>

#include <utility>

namespace {

constexpr const char* kMarker = "%%";
constexpr ssize_t kMarkerLength = 2;

// The last marker's position, or -1.
ssize_t FindLastMarker(const std::string& text)
{
	size_t position = text.rfind(kMarker);
	return position == std::string::npos ? -1 : static_cast<ssize_t>(position);
}

void RemoveFirstLineFeed(std::string* text)
{
	size_t position = text->find('\n');
	if (position != std::string::npos)
		text->erase(position, 1);
}

// Finds the last marker and removes it, then finds the one before it.
void FindRecordBounds(std::string* reply, ssize_t* start, ssize_t* end)
{
	*end = FindLastMarker(*reply);
	if (*end >= 0)
		reply->erase(*end, kMarkerLength);
	*start = FindLastMarker(*reply);
}

} // namespace

FeedItem FeedItemFromRecord(std::string record)
{
	// The line feed that ends the marker's line.
	RemoveFirstLineFeed(&record);
	size_t lineEnd = record.find('\n');
	if (lineEnd != std::string::npos)
		record.replace(lineEnd, 1, " - ");

	FeedItem item;
	item.name = record.substr(0, record.find('\n'));
	record.erase(0, item.name.size());
	RemoveFirstLineFeed(&record);
	item.url = record.substr(0, record.find('\n'));
	return item;
}

void WalkFeedReply(std::string reply, const std::function<void(const FeedItem&)>& deliver)
{
	ssize_t start;
	ssize_t end;
	FindRecordBounds(&reply, &start, &end);
	while (end > 0 && start > 0) {
		// Removing the later marker can never join a new one before it, so start + 2 <= end.
		ssize_t first = start + kMarkerLength;
		std::string record = first < end ? reply.substr(first, end - first) : std::string();
		if (first < end)
			reply.erase(first, end - first);
		deliver(FeedItemFromRecord(std::move(record)));
		FindRecordBounds(&reply, &start, &end);
	}
}
