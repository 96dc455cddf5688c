// Where a feed reply ends, as HTTP frames it, and its body as the record walk reads it: a reply
// with Content-Length ends at its length, a chunked one at its last chunk, with the chunks
// decoded; any other ends only when the connection does. The walk's text is the head (status
// line and headers) as received, then the body, so that it reads the same records whichever way
// the body came. Fed a piece at a time, as the bytes arrive; used by one thread.
#pragma once

#include <cstddef>
#include <string>

class FeedReplyFraming {
public:
	// room: the most bytes of text kept, head and body together; a reply cut there ends there.
	explicit FeedReplyFraming(size_t room);

	// Takes the next count bytes received. False once the reply has ended (by its framing, at a
	// fault of its framing, or with the room full): the bytes after that end are not taken.
	bool Take(const char* bytes, size_t count);
	// The connection ended (the peer closed or fell silent, or the time was up) before the reply
	// ended by itself: one whose framing promised more has ended early, which is a trouble.
	void Cut();

	// The text the walk reads: the head as received and the body decoded, up to the end or the
	// fault.
	const std::string& Text() const { return fText; }
	// What was wrong with the reply's framing, in words; empty when nothing was.
	const std::string& Trouble() const { return fTrouble; }

private:
	enum class State {
		Head,
		// Read until the connection ends.
		Unframed,
		Sized,
		ChunkSize,
		ChunkData,
		ChunkEnd,
		Ended,
	};

	// Takes bytes of the body; count is what is left when it returns.
	void TakeBody(const char*& bytes, size_t& count);
	// The head has ended at fText's end: the framing it gives.
	void Frame();
	// Appends to the text what room is left for; false, ending the reply, when the room is full.
	bool Keep(const char* bytes, size_t count);
	void ChunkSizeLine();
	void Fault(const std::string& trouble);

	const size_t fRoom;
	std::string fText;
	std::string fTrouble;
	State fState = State::Head;
	// Body bytes still to come: of the whole body (Sized) or of the chunk (ChunkData).
	unsigned long long fLeft = 0;
	unsigned long long fLength = 0;
	// The chunk-size line so far, or the line end after a chunk's data.
	std::string fLine;
};
