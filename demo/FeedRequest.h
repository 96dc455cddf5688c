// What the demo feed server understands of an HTTP request: the request line in its direct form
// ("GET /backend/recent HTTP/1.1") or its proxied form ("GET http://host/backend/recent
// HTTP/1.1"), and the Proxy-Authorization header. Lines may end in LF or CR LF.
#pragma once

#include <cstddef>
#include <string>

namespace demo {

inline constexpr char kFeedPath[] = "/backend/recent";

// The length of the request head (up to and including the empty line that ends it), or 0 while
// `text` does not hold a whole head yet.
size_t RequestHeadLength(const std::string& text);

struct FeedRequest {
	bool valid = false;             // a request line of three parts, a method and an HTTP version
	std::string method;             // "GET"
	std::string target;             // as sent
	bool proxied = false;           // the target is an absolute http:// URL
	std::string host;               // of the absolute URL, else of the Host header
	std::string path;               // the target's path
	std::string proxyAuthorization; // the header's value, as sent; empty when absent
};

FeedRequest ParseRequest(const std::string& head);

// The Proxy-Authorization value that `credentials` ("user:password") give in the Basic scheme.
std::string BasicCredentials(const std::string& credentials);

} // namespace demo
