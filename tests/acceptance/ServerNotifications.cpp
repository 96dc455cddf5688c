/*
 * Reads a server's JSON listing in two steps. JsonReader first turns the text into a tree of Json
 * values by recursive descent, sharing one cursor, fAt, that moves forward through the text.
 * ParseNotifications then walks that tree and uses Field to pick out the texts it wants. A field
 * that is absent becomes an empty string, not an error.
 */
#include "ServerNotifications.h"

#include <map>
#include <memory>

namespace acceptance {

namespace {

// Just enough JSON for the servers' listings: objects, arrays, strings; numbers and words are
// kept as their text.
struct Json {
	// Holds a string's contents or a bare word alike, so "5" in quotes and a plain 5 can't be told
	// apart afterwards.
	std::string text;
	std::vector<Json> items;
	std::map<std::string, Json> fields;
};

class JsonReader {
public:
	explicit JsonReader(const std::string& json) : fJson(json) {}

	Json Value()
	{
		Json value;
		Blanks();
		if (fAt >= fJson.size())
			return value;
		char c = fJson[fAt];
		if (c == '{') {
			fAt++;
			// The comma operator skips blanks before each test, so an empty object, or one with a
			// comma before its brace, ends here too.
			while (Blanks(), fAt < fJson.size() && fJson[fAt] != '}') {
				std::string key = String();
				Blanks();
				fAt++; // ':'
				// The key is already read, so the recursion starts at its value. A repeated key
				// keeps the last value.
				value.fields[key] = Value();
				Blanks();
				if (fAt < fJson.size() && fJson[fAt] == ',')
					fAt++;
			}
			fAt++;
		} else if (c == '[') {
			fAt++;
			while (Blanks(), fAt < fJson.size() && fJson[fAt] != ']') {
				value.items.push_back(Value());
				Blanks();
				if (fAt < fJson.size() && fJson[fAt] == ',')
					fAt++;
			}
			fAt++;
		} else if (c == '"') {
			value.text = String();
		} else {
			// The delimiter is left for the caller: from "12, 3" this takes "12" and stops at the
			// comma.
			while (fAt < fJson.size() &&
			       std::string_view(",]} \t\r\n").find(fJson[fAt]) == std::string_view::npos)
				value.text += fJson[fAt++];
		}
		return value;
	}

private:
	void Blanks()
	{
		while (fAt < fJson.size() && std::string_view(" \t\r\n").find(fJson[fAt]) != std::string_view::npos)
			fAt++;
	}

	std::string String()
	{
		std::string text;
		if (fAt >= fJson.size() || fJson[fAt] != '"')
			return text;
		for (fAt++; fAt < fJson.size() && fJson[fAt] != '"'; fAt++) {
			if (fJson[fAt] != '\\' || fAt + 1 >= fJson.size()) {
				text += fJson[fAt];
				continue;
			}
			// Stepping onto the escaped character here keeps an escaped quote from ending the
			// loop.
			char escaped = fJson[++fAt];
			if (escaped == 'n')
				text += '\n';
			else if (escaped == 't')
				text += '\t';
			else if (escaped == 'u' && fAt + 4 < fJson.size()) {
				// The tests' own texts are ASCII.
				text += char(std::stoi(fJson.substr(fAt + 1, 4), nullptr, 16));
				fAt += 4;
			} else
				text += escaped;
		}
		fAt++;
		return text;
	}

	// A reference, not a copy: the text must outlive the reader.
	const std::string& fJson;
	size_t fAt = 0;
};

std::string Field(const Json& notification, const std::string& key)
{
	auto found = notification.fields.find(key);
	if (found == notification.fields.end())
		return "";
	auto data = found->second.fields.find("data");
	return data == found->second.fields.end() ? "" : data->second.text;
}

} // namespace

// {"type": "aa{sv}", "data": [[ {key: {"type": "s", "data": value}, ...}, ... ]]}
std::vector<ServerNotification> ParseNotifications(const std::string& json, const std::string& appKey)
{
	std::vector<ServerNotification> notifications;
	Json listing = JsonReader(json).Value();
	auto data = listing.fields.find("data");
	if (data == listing.fields.end())
		return notifications;
	// The listing nests two arrays, and both loops together flatten the groups into one list.
	for (const Json& group : data->second.items) {
		for (const Json& notification : group.items)
			notifications.push_back({Field(notification, appKey), Field(notification, "summary"),
			                         Field(notification, "body")});
	}
	return notifications;
}

} // namespace acceptance
