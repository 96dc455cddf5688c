#include "FeedRequest.h"

#include <mail_encoding.h>

#include <vector>

namespace {

constexpr const char* kAuthorizationLine = "Proxy-Authorization: Basic ";
// The same whatever the credentials' length, so that the echo does not tell it either.
constexpr const char* kMask = "********";

} // namespace

std::string DirectFeedRequest(const char* siteHost)
{
	std::string request = "GET ";
	request += FEED_PATH;
	request += " HTTP/1.1\n";
	request += "Host: ";
	request += siteHost;
	request += "\n\n";
	return request;
}

ProxiedFeedRequest ProxiedFeedRequestFor(const char* siteHost, const char* credentials,
                                         size_t credentialsLength)
{
	std::string requestLine = "GET http://";
	requestLine += siteHost;
	requestLine += FEED_PATH;
	requestLine += " HTTP/1.1\n";
	std::string hostLine = "Host: ";
	hostLine += siteHost;
	hostLine += "\n\n";

	ProxiedFeedRequest result;
	result.request = requestLine;
	result.echo = requestLine;
	if (credentialsLength > 0) {
		// Sized for the credentials at hand, so that long ones are sent whole, never cut.
		std::vector<char> encoded(4 * ((credentialsLength + 2) / 3) + 1);
		encode_base64(encoded.data(), credentials, static_cast<off_t>(credentialsLength));
		result.request += kAuthorizationLine;
		result.request += encoded.data();
		result.request += "\n";
		result.echo += kAuthorizationLine;
		result.echo += kMask;
		result.echo += "\n";
	}
	result.request += hostLine;
	result.echo += hostLine;
	return result;
}
