/*
 * Turns a count of known items into a finished HTTP reply. Items are computed from their number
 * alone and not stored, so Reply walks down from the newest number, has Item build each record,
 * and puts Head in front once the body's length is known. ErrorReply goes through Head too, so
 * feed and error replies are framed alike.
 */
#include "FeedCatalogue.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace demo {

namespace {

struct Program {
	const char* name;
	const char* description;
};

const Program kPrograms[] = {
        {"Pebblecalc", "A pocket calculator with a paper tape"},
        {"Tidewatch", "Tide tables for the harbours you sail to"},
        {"Inkwell", "A distraction-free text editor"},
        {"Lanternfish", "Browse the files on your network shares"},
        {"Quillmark", "Bookmarks that sync between your machines"},
        {"Saltbox", "Keeps your recipes and shopping lists"},
        {"Marrowbone", "Disk usage at a glance"},
        {"Fernsong", "Plays internet radio stations"},
        {"Gullwing", "A tiling window arranger"},
        {"Brambleboard", "Sticky notes for the desktop"},
        {"Cobblestone", "Batch renames files by pattern"},
        {"Driftwood", "Screen saver with slowly moving shores"},
};

constexpr size_t kProgramCount = std::size(kPrograms);

// `extra` is either empty or whole header lines that each end in CR LF, because the empty line
// that closes the head follows it directly.
std::string Head(int status, const char* reason, const char* type, size_t length, const char* extra)
{
	return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
	       "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n" + extra + "\r\n";
}

} // namespace

// A `listed` of 0 is raised to 1, so a reply lists at least the newest item once one is known.
FeedCatalogue::FeedCatalogue(std::string siteHost, size_t listed)
    : fSiteHost(std::move(siteHost)), fListed(std::max<size_t>(listed, 1))
{
}

FeedItem FeedCatalogue::Item(size_t number) const
{
	// Numbers start at 1; 0 would wrap around in the unsigned subtraction. Item 14 gives index 1
	// and release 1, hence "Tidewatch 1.1".
	size_t index = (number - 1) % kProgramCount;
	size_t release = (number - 1) / kProgramCount;
	const Program& program = kPrograms[index];
	FeedItem item;
	// Each round through the programs is a new minor release, so titles stay unique.
	item.title = std::string(program.name) + " 1." + std::to_string(release);
	item.description = program.description;
	item.url = "http://" + fSiteHost + "/app/" + std::to_string(number);
	return item;
}

std::string FeedCatalogue::Reply(size_t known) const
{
	std::string body = "%%\n";
	// Comparing first keeps the unsigned subtraction from wrapping. With 10 known and 8 listed,
	// the oldest is 3; with none known, the body is the opening "%%" line alone.
	size_t oldest = known > fListed ? known - fListed + 1 : 1;
	for (size_t number = known; number >= oldest && number > 0; number--) {
		FeedItem item = Item(number);
		body += item.title + "\n" + item.description + "\n" + item.url + "\n%%\n";
	}
	return Head(200, "OK", "text/plain", body.size(), "") + body;
}

std::string ErrorReply(int status, const char* reason, const char* extraHeaders)
{
	std::string body = std::string(reason) + "\n";
	return Head(status, reason, "text/plain", body.size(), extraHeaders) + body;
}

} // namespace demo
