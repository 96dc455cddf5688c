/*
 * Turns item strings into a feed reply, and a menu line's fields into top-level entries; the two
 * functions share no state.
 */
#include "ReplicantMenu.h"

namespace x11_test {

std::string FeedReply(const std::vector<std::string>& items)
{
	std::string body = "%%\n";
	for (const std::string& item : items) {
		// Only the first " - " splits: "A 1.0 - B - C" gives "A 1.0" and "B - C".
		size_t dash = item.find(" - ");
		body += item.substr(0, dash) + "\n" + item.substr(dash + 3) +
		        "\nhttp://www.wendra.example/app/1\n%%\n";
	}
	return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
	       "\r\n\r\n" + body;
}

std::vector<InterfaceHost::MenuEntry> EntriesOf(const std::vector<std::string>& line)
{
	std::vector<InterfaceHost::MenuEntry> entries;
	int depth = 0;
	for (size_t i = 1; i < line.size(); i++) {
		if (line[i] == "{") {
			depth++;
			// Nested entries are never pushed, so a deeper brace just marks the same top-level
			// entry again.
			entries.back().hasSubmenu = true;
		} else if (line[i] == "}") {
			depth--;
		} else if (depth == 0) {
			InterfaceHost::MenuEntry entry;
			entry.separator = line[i] == "-";
			entry.label = entry.separator ? "" : line[i];
			entries.push_back(entry);
		}
	}
	return entries;
}

} // namespace x11_test
