// The HTTP request of a feed check, in its two forms. Lines end in a single line feed, the
// request ends with an empty line, and the text holds no terminating zero.
#pragma once

#include <cstddef>
#include <string>

// Where a check fetches the feed from on the site.
constexpr const char* FEED_PATH = "/backend/recent";

// The direct form: the request line with the bare path and a "Host: " line for `siteHost`.
std::string DirectFeedRequest(const char* siteHost);

struct ProxiedFeedRequest {
	std::string request; // the bytes to send, credentials in full
	std::string echo;    // the same text with the credentials masked, for standard output
};

// The proxied form: the request line with the absolute URL on `siteHost`, a Basic
// Proxy-Authorization line carrying all `credentialsLength` bytes of `credentials` unchanged
// (left out when there are none), and the "Host: " line.
ProxiedFeedRequest ProxiedFeedRequestFor(const char* siteHost, const char* credentials,
                                         size_t credentialsLength);
