// The whole road, with the real host, the real program and a feed peer on loopback: the replicant
// is added, checks the feed through the proxy, announces the items, blinks, shows them in its
// menu, opens one in the browser, saves new preferences, and goes on "Quit".
#include <signal.h>
#include <sys/wait.h>

#include "HttpPeer.h"
#include "TrayFixture.h"

namespace system_test {
namespace {

using loopback::HttpPeer;

struct Record {
	const char* title;
	const char* description;
	const char* url;
};

const Record kRecords[] = {
        {"Saltbox 2.1", "Keeps your recipes", "http://www.wendra.example/app/30"},
        {"Fernsong 0.9", "Internet radio", "http://www.wendra.example/app/29"},
        {"Gullwing 1.4", "Arranges windows", "http://www.wendra.example/app/28"},
};

std::string FeedReply()
{
	std::string body = "%%\n";
	for (const Record& record : kRecords)
		body += std::string(record.title) + "\n" + record.description + "\n" + record.url + "\n%%\n";
	return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
	       "\r\n\r\n" + body;
}

std::string Name(const Record& record)
{
	return std::string(record.title) + " - " + record.description;
}

using TrayRoadTest = TrayFixture;

TEST_F(TrayRoadTest, AnItemGoesFromTheFeedThroughTheMenuToTheBrowser)
{
	HttpPeer peer(FeedReply());
	// Only the first pulse checks by itself; the test asks for the second check.
	WriteProxySettings(peer.Port(), 3600);
	StartHost();
	RunProgram();
	std::vector<std::string> added = Await({"added", "1", "Newsperch View"});
	ASSERT_EQ(added.size(), 4u);
	EXPECT_EQ(added[3], NEWSPERCH_PROGRAM);

	std::vector<std::string> requests = peer.WaitForRequests(1, 10s);
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0], ProxiedRequest());
	// The echo of the request in the host's output masks the credentials.
	Await({"output", "Proxy-Authorization: Basic ********"});

	for (int i = 0; i < 3; i++)
		Await({"sound", "Newsperch"});
	Await({"icon", "inverted", "1"});
	Await({"icon", "normal", "1"});
	Await({"icon", "inverted", "1"});

	Command("click 1 2");
	std::vector<std::string> menu = Await({"menu"});
	std::vector<std::string> expected = {
	        "menu", "Options", "{", "Configure", "Check Now", std::string("GoTo ") + SITE_DOMAIN,
	        "-",    "Quit",    "}", "-"};
	for (const Record& record : kRecords)
		expected.push_back(Name(record));
	EXPECT_EQ(menu, expected);
	Command("menu 3");
	std::vector<std::string> launch = Await({"launch", "application/x-vnd.Be-NPOS", "NPOP"});
	EXPECT_EQ(FieldValue(launch, "be:url"), kRecords[1].url);
	EXPECT_EQ(FieldValue(launch, "name"), Name(kRecords[1]));

	// The same items again: nothing new to announce.
	Command("click 1 2 \"Check Now\"");
	EXPECT_EQ(peer.WaitForRequests(2, 10s).size(), 2u);
	Command("click \"Newsperch View\" 2 Quit");
	Await({"menu"});
	Await({"removed", "1", "Newsperch View"});
	EXPECT_EQ(Request({"has", "Newsperch View"}), "no");

	fHost->Signal(SIGTERM);
	Await({"stopped"});
	std::optional<int> status = fHost->Wait(10s);
	ASSERT_TRUE(status);
	EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
	EXPECT_EQ(CountLines({"sound"}), 3u);
}

TEST_F(TrayRoadTest, ThePreferencesWindowSavesANewPollInterval)
{
	HttpPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
	WriteProxySettings(peer.Port(), 3600);
	StartHost();
	RunProgram();
	Await({"added", "1"});

	Command("click 1 secondary Configure");
	std::vector<std::string> shown = Await({"window", "shown"});
	std::vector<std::string> expected = {"window",
	                                     "shown",
	                                     shown.size() > 2 ? shown[2] : "",
	                                     "Newsperch Prefrences",
	                                     "text",
	                                     "Polling Interval (in seconds)",
	                                     "3600",
	                                     "text",
	                                     "Proxy Server",
	                                     "127.0.0.1",
	                                     "text",
	                                     "Proxy Auth",
	                                     "*********",
	                                     "text",
	                                     "Port",
	                                     std::to_string(peer.Port()),
	                                     "button",
	                                     "Configure Sound",
	                                     "button",
	                                     "Save Settings"};
	EXPECT_EQ(shown, expected);

	Command("press \"Configure Sound\"");
	EXPECT_EQ(Await({"sounds"}), (std::vector<std::string>{"sounds", "Newsperch"}));

	Command("type \"Polling Interval (in seconds)\" 42");
	// Each key changes the field: the old text goes one character at a time, then 4, then 42.
	std::vector<std::string> changed;
	do {
		changed = Await({"window", "changed"});
		ASSERT_GT(changed.size(), 6u);
	} while (changed[6] != "42");
	Command("press \"Save Settings\"");
	Await({"output", "Quit Requested"});
	Await({"window", "closed", shown.size() > 2 ? shown[2] : ""});
	// The settings file as the INI writer stores it, an empty line at its end.
	EXPECT_EQ(ReadSettings(), "[Newsperch]\nPollInterval=42\nProxyPort=" + std::to_string(peer.Port()) +
	                                  "\nProxyServer=127.0.0.1\nProxyAuth=demo:demo\n\n");
}

TEST_F(TrayRoadTest, TheCloseCommandFindsAWindowByTitleOrId)
{
	HttpPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
	WriteProxySettings(peer.Port(), 3600);
	StartHost();
	RunProgram();
	Await({"added", "1"});

	const std::string title = "Newsperch Prefrences";
	for (bool byId : {false, true}) {
		SCOPED_TRACE(byId ? "by id" : "by title");
		Command("click 1 2 Configure");
		std::vector<std::string> shown = Await({"window", "shown"});
		ASSERT_GT(shown.size(), 3u);
		EXPECT_EQ(shown[3], title);
		Command("close " + (byId ? shown[2] : "\"" + title + "\""));
		Await({"output", "Quit Requested"});
		Await({"window", "closed", shown[2], title});
	}
	Command("close \"No Such Window\"");
	Await({"error", "no window \"No Such Window\""});
}

TEST_F(TrayRoadTest, TheHostStopsCleanlyWhileACheckHangsAndAWindowIsOpen)
{
	// A proxy that takes the connection and never answers.
	HttpPeer silent({.neverClose = true});
	ASSERT_NE(silent.Port(), 0);
	WriteProxySettings(silent.Port(), 3600);

	StartHost();
	RunProgram();
	Await({"added", "1"});
	Await({"output", std::string("Host: ") + SITE_HOST});
	Command("click 1 2 Configure");
	Await({"window", "shown"});

	fHost->Signal(SIGINT);
	Await({"output", "Quit Requested"}, 5s);
	Await({"window", "closed"}, 5s);
	Await({"stopped"}, 5s);
	std::optional<int> status = fHost->Wait(5s);
	ASSERT_TRUE(status) << "the host did not end";
	EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

} // namespace
} // namespace system_test
