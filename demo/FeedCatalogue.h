// The demo site's catalogue: an endless list of made-up programs, of which a few more become
// known as time passes, and the feed reply that lists the most recent of them.
#pragma once

#include <cstddef>
#include <string>

namespace demo {

struct FeedItem {
	std::string title;       // line 1: program and version
	std::string description; // line 2
	std::string url;         // line 3
};

class FeedCatalogue {
public:
	// `siteHost` goes into the items' URLs; `listed` is the most items one reply lists.
	FeedCatalogue(std::string siteHost, size_t listed);

	// Item number `number`, counted from 1; the same number always gives the same item.
	FeedItem Item(size_t number) const;

	// The whole HTTP reply when items 1 to `known` exist: status line, headers and a body of
	// records between "%%" lines, the newest item first.
	std::string Reply(size_t known) const;

private:
	std::string fSiteHost;
	size_t fListed;
};

// An HTTP reply without a feed, for requests the demo site does not serve.
std::string ErrorReply(int status, const char* reason, const char* extraHeaders = "");

} // namespace demo
