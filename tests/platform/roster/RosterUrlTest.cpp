// The URL that the roster hands to the browser: what a feed leaves around it is taken off before
// it is checked, and a URL that is still refused is reported to the host instead of vanishing.
#include <Message.h>
#include <Roster.h>
#include <RosterHost.h>

#include "HookRecorder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Seen {
	std::string url;
	std::string messageUrl;
};

struct Refusal {
	std::optional<std::string> url;
	std::string reason;
};

Seen SeenOf(const char* url, const BMessage* message)
{
	const char* field = "";
	message->FindString("be:url", &field);
	return Seen{url, field};
}

Refusal RefusalOf(const char* url, const char* reason)
{
	return Refusal{url != nullptr ? std::optional<std::string>(url) : std::nullopt, reason};
}

// Records every launch and every refusal while it lives, in place of the hooks installed before.
struct LaunchRecorder {
	HookRecorder<RosterHost::BrowserLaunchHook, Seen> launches{RosterHost::BrowserLaunches(), SeenOf,
	                                                           status_t(B_OK)};
	HookRecorder<RosterHost::BrowserRefusalHook, Refusal> refusals{RosterHost::BrowserRefusals(), RefusalOf};
};

status_t Open(const std::string& url)
{
	BMessage message('NPOP');
	message.AddString("be:url", url.c_str());
	return be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &message);
}

TEST(RosterUrlTest, ControlsAndSpacesAroundAUrlAreTakenOff)
{
	struct Case {
		std::string url;
		std::string opened;
	};
	const Case cases[] = {
	        {"http://www.wendra.example/app/41\r", "http://www.wendra.example/app/41"},
	        {"\r\n\t http://a.example/x \x01\x1f", "http://a.example/x"},
	        {"http://a.example/%20", "http://a.example/%20"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.url);
		LaunchRecorder recorder;
		EXPECT_EQ(Open(c.url), B_OK);
		const std::vector<Seen> launches = recorder.launches.Records();
		ASSERT_EQ(launches.size(), 1u);
		// The browser reads the same URL in its message as the one it is given.
		EXPECT_EQ(launches[0].url, c.opened);
		EXPECT_EQ(launches[0].messageUrl, c.opened);
		EXPECT_EQ(recorder.refusals.Count(), 0u);
	}
}

TEST(RosterUrlTest, ARefusedUrlIsReportedWithItsReason)
{
	struct Case {
		const char* url;
		const char* checked;
		const char* reason;
	};
	const Case cases[] = {
	        {"javascript:alert(1)\r", "javascript:alert(1)", "not an http or https address"},
	        {" file:///etc/passwd", "file:///etc/passwd", "not an http or https address"},
	        {"http:///etc/passwd", "http:///etc/passwd", "no host after the \"//\""},
	        {"http://a.example/with blank\r\n", "http://a.example/with blank",
	         "a blank or a control character inside"},
	        {"\r\n", "", "not an http or https address"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.url);
		LaunchRecorder recorder;
		EXPECT_EQ(Open(c.url), B_BAD_VALUE);
		EXPECT_EQ(recorder.launches.Count(), 0u);
		const std::vector<Refusal> refusals = recorder.refusals.Records();
		ASSERT_EQ(refusals.size(), 1u);
		EXPECT_EQ(refusals[0].url, c.checked);
		EXPECT_EQ(refusals[0].reason, c.reason);
	}

	LaunchRecorder recorder;
	BMessage noUrl('NPOP');
	EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &noUrl), B_BAD_VALUE);
	EXPECT_EQ(be_roster->Launch(B_WEB_BROWSER_SIGNATURE, nullptr), B_BAD_VALUE);
	const std::vector<Refusal> refusals = recorder.refusals.Records();
	ASSERT_EQ(refusals.size(), 2u);
	EXPECT_EQ(refusals[0].url, std::nullopt);
	EXPECT_EQ(refusals[0].reason, "no \"be:url\" in the message");
}

} // namespace
