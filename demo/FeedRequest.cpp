/*
 * Finds the end of a request head in text that is still arriving, then takes the finished head
 * apart. The server calls RequestHeadLength after each receive until it is nonzero, cuts the text
 * there and hands it to ParseRequest. BasicCredentials builds the value that the server compares
 * with the parsed proxyAuthorization as a whole string.
 */
#include "FeedRequest.h"

#include <strings.h>

namespace demo {

namespace {

std::string StripCarriageReturn(std::string line)
{
	if (!line.empty() && line.back() == '\r')
		line.pop_back();
	return line;
}

std::string Trim(const std::string& text)
{
	size_t first = text.find_first_not_of(" \t");
	if (first == std::string::npos)
		return "";
	size_t last = text.find_last_not_of(" \t");
	return text.substr(first, last - first + 1);
}

} // namespace

size_t RequestHeadLength(const std::string& text)
{
	// The first line that is empty, or holds nothing but a carriage return, ends the head.
	size_t lineStart = 0;
	for (;;) {
		size_t end = text.find('\n', lineStart);
		if (end == std::string::npos)
			return 0;
		size_t length = end - lineStart;
		// An empty line at the very start does not end the head. "GET / HTTP/1.1" and an empty
		// line, both with CR LF, give 18.
		if (lineStart > 0 && (length == 0 || (length == 1 && text[lineStart] == '\r')))
			return end + 1;
		lineStart = end + 1;
	}
}

FeedRequest ParseRequest(const std::string& head)
{
	FeedRequest request;
	size_t lineEnd = head.find('\n');
	std::string line = StripCarriageReturn(head.substr(0, lineEnd));

	size_t firstSpace = line.find(' ');
	size_t lastSpace = line.rfind(' ');
	// Equal positions mean a single space, so one of the three parts is absent. Further spaces
	// stay inside the target.
	if (firstSpace == std::string::npos || lastSpace == firstSpace)
		return request;
	request.method = line.substr(0, firstSpace);
	request.target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
	std::string version = line.substr(lastSpace + 1);
	// The method and target may already be filled in here while `valid` is still false, so callers
	// test `valid` first.
	if (request.method.empty() || request.target.empty() || version.rfind("HTTP/1.", 0) != 0)
		return request;
	request.valid = true;

	const std::string scheme = "http://";
	if (request.target.compare(0, scheme.size(), scheme) == 0) {
		request.proxied = true;
		size_t pathStart = request.target.find('/', scheme.size());
		request.host = request.target.substr(scheme.size(), pathStart - scheme.size());
		request.path = pathStart == std::string::npos ? "/" : request.target.substr(pathStart);
	} else {
		request.path = request.target;
	}

	while (lineEnd != std::string::npos) {
		size_t start = lineEnd + 1;
		// Advanced before the colon test, so that `continue` moves on to the next line instead of
		// repeating this one.
		lineEnd = head.find('\n', start);
		line = StripCarriageReturn(
		        head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start));
		size_t colon = line.find(':');
		if (colon == std::string::npos)
			continue;
		std::string name = line.substr(0, colon);
		std::string value = Trim(line.substr(colon + 1));
		// The host in an absolute URL wins over the header. When a header is repeated, its last
		// value stays.
		if (strcasecmp(name.c_str(), "Host") == 0 && !request.proxied)
			request.host = value;
		else if (strcasecmp(name.c_str(), "Proxy-Authorization") == 0)
			request.proxyAuthorization = value;
	}
	return request;
}

std::string BasicCredentials(const std::string& credentials)
{
	static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string encoded = "Basic ";
	for (size_t i = 0; i < credentials.size(); i += 3) {
		// Three bytes become four characters: "a:b" gives "YTpi", while "a:" is padded to "YTo=".
		// The unsigned casts keep bytes above 127 from spreading their sign into the group.
		unsigned group = (unsigned char)credentials[i] << 16;
		if (i + 1 < credentials.size())
			group |= (unsigned char)credentials[i + 1] << 8;
		if (i + 2 < credentials.size())
			group |= (unsigned char)credentials[i + 2];
		encoded += kAlphabet[(group >> 18) & 63];
		encoded += kAlphabet[(group >> 12) & 63];
		encoded += i + 1 < credentials.size() ? kAlphabet[(group >> 6) & 63] : '=';
		encoded += i + 2 < credentials.size() ? kAlphabet[group & 63] : '=';
	}
	return encoded;
}

} // namespace demo
