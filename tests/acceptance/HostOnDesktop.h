// The Deskbar host and the program as a person on a desktop runs them: the host started with
// both front ends (the session bus and the X display of the desktop, and its event lines) on the
// desktop's folders, a feed peer on 127.0.0.1 standing in for the site behind the proxy, and the
// program asking the host to add its replicant. The desktop must outlive this; the destructor
// stops the host by its pid. Used by the test's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Deadlines.h"
#include "Desktop.h"
#include "HostProcess.h"
#include "HttpPeer.h"

namespace acceptance {

struct FeedItem {
	std::string title;
	std::string description;
	std::string url;

	// As the replicant's menu names it.
	std::string Name() const { return title + " - " + description; }
};

// The feed's reply that lists `items`, newest first.
std::string FeedReply(const std::vector<FeedItem>& items);

// The items the feed peer serves at first: news at the first check.
std::vector<FeedItem> FirstItems();

class HostOnDesktop {
public:
	// Checks every `pollSeconds`; hourly, only the first pulse and "Check Now" check.
	explicit HostOnDesktop(Desktop& desktop, std::vector<FeedItem> items = FirstItems(),
	                       int pollSeconds = 3600);
	~HostOnDesktop();
	HostOnDesktop(const HostOnDesktop&) = delete;
	HostOnDesktop& operator=(const HostOnDesktop&) = delete;

	// Writes the settings (checks through the feed peer), starts the host, waits for its ready line, runs the
	// program and waits for the replicant's "added" line.
	testing::AssertionResult Start(const Environment& extra = {});

	// The next event line whose fields begin with `prefix`; empty, and a failure that shows what
	// the host wrote, when none came in time.
	std::vector<std::string> Await(const std::vector<std::string>& prefix,
	                               std::chrono::milliseconds timeout = kAnswerDeadline);
	size_t CountLines(const std::vector<std::string>& prefix) const;
	// A command on the host's standard input.
	void Command(const std::string& line);
	// What the feed peer serves to the checks from now on.
	void SetItems(const std::vector<FeedItem>& items);
	loopback::HttpPeer& Feed() { return fFeed; }
	host_lines::HostProcess& Process() { return *fHost; }
	// Its standard error so far.
	std::string Errors() const;

private:
	Desktop& fDesktop;
	const int fPollSeconds;
	loopback::HttpPeer fFeed;
	std::unique_ptr<host_lines::HostProcess> fHost;
};

} // namespace acceptance
