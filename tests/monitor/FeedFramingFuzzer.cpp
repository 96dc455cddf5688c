// Any reply, however its framing is broken: the text stays within the room, starts with the
// reply's head as received, and is the same, with the same trouble, whatever the pieces its
// bytes come in. The first byte of the input chooses the size of the pieces.
#include "FeedCheckFraming.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t kRoom = 512;

struct Framed {
	std::string text;
	std::string trouble;
	bool ended = false;
};

Framed Frame(const std::string& reply, size_t piece)
{
	FeedReplyFraming framing(kRoom);
	Framed framed;
	for (size_t at = 0; at < reply.size() && !framed.ended; at += piece)
		framed.ended = !framing.Take(reply.data() + at, std::min(piece, reply.size() - at));
	if (!framed.ended)
		framing.Cut();
	framed.text = framing.Text();
	framed.trouble = framing.Trouble();
	return framed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	const size_t piece = 1 + data[0] % 16;
	const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
	const Framed whole = Frame(reply, reply.size() + 1);
	const Framed pieces = Frame(reply, piece);
	if (whole.text.size() > kRoom || whole.text != pieces.text || whole.trouble != pieces.trouble ||
	    whole.ended != pieces.ended)
		std::abort();
	// The head as received, up to where the body starts.
	const size_t head = std::min(whole.text.find("\n\n"), whole.text.find("\n\r\n"));
	if (head != std::string::npos && whole.text.compare(0, head, reply, 0, head) != 0)
		std::abort();
	return 0;
}
