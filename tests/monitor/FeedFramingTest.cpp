// Where a feed reply ends and what text the record walk reads of it, however the reply frames its
// body and in whatever pieces its bytes come.
#include "FeedCheckFraming.h"
#include "FeedReply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kRoom = 4096;

// Four records after the marker that opens the body, and a tail that is no record.
const std::string kBody = "%%\nAlpha\n1.0\nhttp://a.example/\n%%\nBeta\n2.0\nhttp://b.example/\n"
                          "%%\nGamma\n3.0\nhttp://c.example/\n%%\nDelta\n4.0\nhttp://d.example/\n%%\ntail";

struct Framed {
	std::string text;
	std::string trouble;
	// Take said that the reply had ended before the bytes ran out or the connection ended.
	bool ended = false;
};

// Feeds reply in pieces of at most piece bytes, then ends the connection unless the reply ended.
Framed Frame(const std::string& reply, size_t piece, size_t room = kRoom)
{
	FeedReplyFraming framing(room);
	Framed framed;
	for (size_t at = 0; at < reply.size() && !framed.ended; at += piece)
		framed.ended = !framing.Take(reply.data() + at, std::min(piece, reply.size() - at));
	if (!framed.ended)
		framing.Cut();
	framed.text = framing.Text();
	framed.trouble = framing.Trouble();
	return framed;
}

std::vector<std::string> Items(const std::string& text)
{
	std::vector<std::string> items;
	WalkFeedReply(text, [&](const FeedItem& item) { items.push_back(item.name + " @ " + item.url); });
	return items;
}

// body in chunks of the given sizes, the rest in one, then the last chunk.
std::string Chunked(const std::string& body, const std::vector<size_t>& sizes,
                    const std::string& last = "0\r\n\r\n")
{
	std::string chunked;
	size_t at = 0;
	for (size_t i = 0; at < body.size(); i++) {
		const size_t size = std::min(i < sizes.size() ? sizes[i] : body.size(), body.size() - at);
		char line[32];
		std::snprintf(line, sizeof line, "%zx\r\n", size);
		chunked += line + body.substr(at, size) + "\r\n";
		at += size;
	}
	return chunked + last;
}

const std::string kChunkedHead =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";

std::string SizedHead(size_t length)
{
	return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length) +
	       "\r\n\r\n";
}

TEST(FeedFramingTest, EachWayOfEndingGivesTheHeadAndTheBody)
{
	const std::string plainHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
	// Where each record and its markers fall in the body, so as to split both across chunks.
	const size_t inRecord = kBody.find("Beta") + 2;
	const size_t inMarker = kBody.find("%%\nGamma") + 1;
	struct Case {
		const char* what;
		std::string reply;
		std::string head;
		bool ended;
	};
	const Case cases[] = {
	        {"Content-Length: the bytes after the length are not read",
	         SizedHead(kBody.size()) + kBody + "%%\nLate\n1\nhttp://late.example/\n%%\n",
	         SizedHead(kBody.size()), true},
	        {"chunked, a chunk boundary inside a record and inside a marker",
	         kChunkedHead + Chunked(kBody, {inRecord, inMarker - inRecord, 1}) + "%%\nLate\n", kChunkedHead,
	         true},
	        {"chunked in chunks of one byte, with extensions and trailers",
	         kChunkedHead +
	                 Chunked(kBody, std::vector<size_t>(kBody.size(), 1), "0;done=1\r\nExpires: 0\r\n\r\n"),
	         kChunkedHead, true},
	        {"neither: the connection's end ends it", plainHead + kBody, plainHead, false},
	        {"a transfer coding other than chunked last: the connection's end ends it",
	         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, identity\r\nContent-Length: 3\r\n\r\n" + kBody,
	         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, identity\r\nContent-Length: 3\r\n\r\n", false},
	        {"no HTTP reply at all", kBody, "", false},
	};
	for (const Case& c : cases) {
		for (size_t piece : {c.reply.size(), size_t{1}, size_t{7}, size_t{100}}) {
			SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
			const Framed framed = Frame(c.reply, piece);
			EXPECT_EQ(framed.text, c.head + kBody);
			EXPECT_EQ(framed.trouble, "");
			EXPECT_EQ(framed.ended, c.ended);
			// The same items whichever way the body came (a reply without a head loses the record
			// after its first marker, as it always did).
			if (!c.head.empty()) {
				EXPECT_EQ(Items(framed.text), Items(plainHead + kBody));
			}
		}
	}
	EXPECT_EQ(Items(plainHead + kBody).size(), 4u);
}

TEST(FeedFramingTest, LineFeedsAloneFrameAsWell)
{
	const std::string head = "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n";
	std::string chunked;
	for (size_t at = 0; at < kBody.size(); at += 10) {
		const std::string chunk = kBody.substr(at, 10);
		char line[16];
		std::snprintf(line, sizeof line, "%zX\n", chunk.size());
		chunked += line + chunk + "\n";
	}
	const Framed framed = Frame(head + chunked + "0\n\n", 3);
	EXPECT_EQ(framed.text, head + kBody);
	EXPECT_TRUE(framed.ended);
	EXPECT_EQ(Frame("HTTP/1.0 200 OK\nContent-Length: 5\n\n%%abcdef", 1).text,
	          "HTTP/1.0 200 OK\nContent-Length: 5\n\n%%abc");
}

TEST(FeedFramingTest, ABrokenFramingIsATroubleAndKeepsTheWholeRecordsBeforeIt)
{
	// The fault comes after Beta's closing marker: Beta and Alpha are whole records before it.
	const size_t beforeGamma = kBody.find("Gamma");
	const std::string good = Chunked(kBody.substr(0, beforeGamma), {beforeGamma / 2}, "");
	const std::vector<std::string> beforeFault = {"Beta - 2.0 @ http://b.example/",
	                                              "Alpha - 1.0 @ http://a.example/"};
	struct Case {
		const char* what;
		std::string reply;
		std::string trouble;
		std::vector<std::string> items;
	};
	const Case cases[] = {
	        {"a size that is not hex", kChunkedHead + good + "zz\r\nGamma\r\n",
	         "the chunk size \"zz\" is not a hexadecimal number", beforeFault},
	        {"a size with more after its digits", kChunkedHead + good + "1g\r\nGamma\r\n",
	         "the chunk size \"1g\" is not a hexadecimal number", beforeFault},
	        {"an empty size line", kChunkedHead + good + "\r\nGamma\r\n",
	         "the chunk size \"\" is not a hexadecimal number", beforeFault},
	        {"a negative size", kChunkedHead + good + "-5\r\nGamma\r\n", "the chunk size \"-5\" is negative",
	         beforeFault},
	        {"a size too large", kChunkedHead + good + "FFFFFFFFFFFFFFFFFFFF\r\nGamma\r\n",
	         "the chunk size \"FFFFFFFFFFFFFFFFFFFF\" is too large", beforeFault},
	        {"a size with control bytes, quoted", kChunkedHead + good + "\x01\x7f\"\r\n",
	         "the chunk size \"\\x01\\x7f\\x22\" is not a hexadecimal number", beforeFault},
	        {"a chunk longer than its size", kChunkedHead + good + "3\r\nGamma\r\n",
	         "a chunk's data is not followed by a line end", beforeFault},
	        {"a body that ends inside a chunk", kChunkedHead + good + "40\r\nGamma\n3.0\nhttp://c.exa",
	         "the reply ended before its last chunk", beforeFault},
	        {"a body that ends before the last chunk", kChunkedHead + good,
	         "the reply ended before its last chunk", beforeFault},
	        {"a body shorter than its Content-Length", SizedHead(kBody.size() + 1) + kBody,
	         "the reply ended after " + std::to_string(kBody.size()) + " of the " +
	                 std::to_string(kBody.size() + 1) + " bytes its Content-Length gives",
	         Items("h" + kBody)},
	        {"a Content-Length that is no number, read to the connection's end",
	         "HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\n" + kBody,
	         "the Content-Length \"12a\" is not one number of bytes", Items("h" + kBody)},
	        {"two Content-Lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 3, 4\r\n\r\n" + kBody,
	         "the Content-Length \"4\" is not one number of bytes", Items("h" + kBody)},
	        {"a chunk-size line without end", kChunkedHead + good + "5;" + std::string(2000, 'x'),
	         "a chunk-size line is longer than 1024 bytes", beforeFault},
	};
	for (const Case& c : cases) {
		for (size_t piece : {c.reply.size(), size_t{1}, size_t{5}}) {
			SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
			const Framed framed = Frame(c.reply, piece);
			EXPECT_EQ(framed.trouble, c.trouble);
			EXPECT_EQ(Items(framed.text), c.items);
		}
	}
}

// The room holds the head and the decoded body together, as it held the whole reply before.
TEST(FeedFramingTest, TheRoomCutsTheTextWhateverTheFraming)
{
	std::string body = "%%\n";
	while (body.size() < 2 * kRoom)
		body += "Item\n1.0\nhttp://items.example/\n%%\n";
	const std::string plainHead = "HTTP/1.1 200 OK\r\n\r\n";
	const struct {
		const char* what;
		std::string reply;
		std::string head;
	} cases[] = {
	        {"unframed", plainHead + body, plainHead},
	        {"Content-Length", SizedHead(body.size()) + body, SizedHead(body.size())},
	        {"chunked", kChunkedHead + Chunked(body, std::vector<size_t>(body.size(), 100)), kChunkedHead},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		const Framed framed = Frame(c.reply, 1000);
		EXPECT_TRUE(framed.ended);
		EXPECT_EQ(framed.trouble, "");
		EXPECT_EQ(framed.text, (c.head + body).substr(0, kRoom));
	}
	// A head that fills the room is cut like any other text.
	EXPECT_EQ(Frame("HTTP/1.1 200 OK\r\nX: " + std::string(2 * kRoom, 'x'), 100).text.size(), kRoom);
	// A reply that never carries a body ends at its head.
	const Framed notModified = Frame("HTTP/1.1 304 Not Modified\r\nContent-Length: 40\r\n\r\n%%", 100);
	EXPECT_TRUE(notModified.ended);
	EXPECT_EQ(notModified.text, "HTTP/1.1 304 Not Modified\r\nContent-Length: 40\r\n\r\n");
}

} // namespace
