#include "FeedRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeat(const std::string& text, int times)
{
	std::string result;
	for (int i = 0; i < times; i++)
		result += text;
	return result;
}

TEST(FeedRequestTest, DirectFormIsTheBarePathAndTheHost)
{
	EXPECT_EQ(DirectFeedRequest("www.wendra.example"),
	          "GET /backend/recent HTTP/1.1\nHost: www.wendra.example\n\n");
}

TEST(FeedRequestTest, ProxiedFormCarriesTheCredentialsWholeAndTheEchoMasksThem)
{
	// 200 bytes: far beyond what a fixed 100-byte field could encode.
	const std::string longCredentials = Repeat("abc", 66) + "ab";
	struct Case {
		const char* what;
		std::string credentials;
		std::string request;
		std::string echo;
	};
	const Case cases[] = {
	        {"no credentials", "",
	         "GET http://www.wendra.example/backend/recent HTTP/1.1\nHost: www.wendra.example\n\n",
	         "GET http://www.wendra.example/backend/recent HTTP/1.1\nHost: www.wendra.example\n\n"},
	        {"credentials", "Aladdin:open sesame",
	         "GET http://www.wendra.example/backend/recent HTTP/1.1\n"
	         "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\n"
	         "Host: www.wendra.example\n\n",
	         "GET http://www.wendra.example/backend/recent HTTP/1.1\n"
	         "Proxy-Authorization: Basic ********\n"
	         "Host: www.wendra.example\n\n"},
	        {"credentials of 200 bytes", longCredentials,
	         "GET http://www.wendra.example/backend/recent HTTP/1.1\n"
	         "Proxy-Authorization: Basic " +
	                 Repeat("YWJj", 66) + "YWI=\n" + "Host: www.wendra.example\n\n",
	         "GET http://www.wendra.example/backend/recent HTTP/1.1\n"
	         "Proxy-Authorization: Basic ********\n"
	         "Host: www.wendra.example\n\n"},
	        {"credentials with a byte of zero are taken whole", std::string("u:\0p", 4),
	         "GET http://www.wendra.example/backend/recent HTTP/1.1\n"
	         "Proxy-Authorization: Basic dToAcA==\n"
	         "Host: www.wendra.example\n\n",
	         "GET http://www.wendra.example/backend/recent HTTP/1.1\n"
	         "Proxy-Authorization: Basic ********\n"
	         "Host: www.wendra.example\n\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		ProxiedFeedRequest got =
		        ProxiedFeedRequestFor("www.wendra.example", c.credentials.data(), c.credentials.size());
		EXPECT_EQ(got.request, c.request);
		EXPECT_EQ(got.echo, c.echo);
	}
}

} // namespace
