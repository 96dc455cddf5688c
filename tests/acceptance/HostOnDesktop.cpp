/*
 * Turns feed items into an HTTP reply, serves it from a local peer, and runs the host and then the
 * program on settings that point at that peer. The peer has its reply from construction, but the
 * host exists only once Start has launched it. Await, CountLines and Command use fHost without a
 * check, so they need a Start that got that far.
 */
#include "HostOnDesktop.h"

#include <signal.h>

namespace acceptance {

std::string FeedReply(const std::vector<FeedItem>& items)
{
	// The mark opens the body and also closes each item's three lines, so an empty list still
	// gives "%%\n" and a Content-Length of 3.
	std::string body = "%%\n";
	for (const FeedItem& item : items)
		body += item.title + "\n" + item.description + "\n" + item.url + "\n%%\n";
	return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
	       "\r\n\r\n" + body;
}

std::vector<FeedItem> FirstItems()
{
	return {
	        {"Saltbox 2.1", "Keeps your recipes", "http://www.wendra.example/app/30"},
	        {"Fernsong 0.9", "Internet radio", "http://www.wendra.example/app/29"},
	        {"Gullwing 1.4", "Arranges windows", "http://www.wendra.example/app/28"},
	};
}

HostOnDesktop::HostOnDesktop(Desktop& desktop, std::vector<FeedItem> items, int pollSeconds)
    : fDesktop(desktop), fPollSeconds(pollSeconds), fFeed(FeedReply(items))
{
}

HostOnDesktop::~HostOnDesktop()
{
	// Null when Start was never called or returned before launching the host.
	if (fHost == nullptr)
		return;
	// The polite signal comes first, so the host can end by itself; only one still there after ten
	// seconds is killed.
	fHost->Signal(SIGTERM);
	if (!fHost->Wait(10s))
		fHost->Signal(SIGKILL, true);
}

testing::AssertionResult HostOnDesktop::Start(const Environment& extra)
{
	if (fFeed.Port() == 0)
		return testing::AssertionFailure() << "the feed peer does not listen";
	fDesktop.WriteFile("config/Tarnwick", "[Newsperch]\nPollInterval=" + std::to_string(fPollSeconds) +
	                                              "\nProxyPort=" + std::to_string(fFeed.Port()) +
	                                              "\nProxyServer=127.0.0.1\nProxyAuth=demo:demo\n");
	Environment environment = fDesktop.Variables();
	// What the screenshots show is drawn in this face; a chosen page is a "launch" line, and
	// should anything start a browser after all, it is one that does nothing.
	environment["NEWSPERCH_FONT"] = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
	environment["BROWSER"] = "/bin/true";
	// Applied last, so that a test's own values win over those set above.
	for (const auto& [name, value] : extra)
		environment[name] = value;
	fHost = std::make_unique<host_lines::HostProcess>(
	        WithEnvironment(environment, {DESKBAR_HOST, "--front-end=both", "--record-launches"}),
	        ProgramOptions(fDesktop.RunAs(), false));
	if (fHost->NextLine(host_lines::StartsWith({"ready"}), kStartDeadline) == std::nullopt)
		return testing::AssertionFailure() << "the host did not get ready:\n" << fHost->ErrorText();
	// Run only after the ready line, since the program needs a host to ask. Its exit code alone
	// does not prove the replicant is there; the "added" line awaited next does.
	ProcessResult program = fDesktop.Run({NEWSPERCH_PROGRAM});
	if (!program.ExitedWith(0))
		return testing::AssertionFailure()
		       << "the program did not end well: " << program.output << program.error;
	if (fHost->NextLine(host_lines::StartsWith({"added", "1"}), kStartDeadline) == std::nullopt)
		return testing::AssertionFailure() << "the replicant was not added:\n" << fHost->ErrorText();
	return testing::AssertionSuccess();
}

std::vector<std::string> HostOnDesktop::Await(const std::vector<std::string>& prefix,
                                              std::chrono::milliseconds timeout)
{
	return fHost->Await(prefix, timeout);
}

size_t HostOnDesktop::CountLines(const std::vector<std::string>& prefix) const
{
	return fHost->CountLines(prefix);
}

void HostOnDesktop::Command(const std::string& line)
{
	EXPECT_TRUE(fHost->WriteLine(line)) << "the host does not read its commands";
}

void HostOnDesktop::SetItems(const std::vector<FeedItem>& items)
{
	fFeed.SetReply(FeedReply(items));
}

std::string HostOnDesktop::Errors() const
{
	// Answers before Start too, so a failure message can always include it.
	return fHost == nullptr ? "" : fHost->ErrorText();
}

} // namespace acceptance
