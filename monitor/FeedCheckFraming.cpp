#include "FeedCheckFraming.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// A chunk-size line longer than this, extensions and all, is no chunk-size line.
constexpr size_t kLongestChunkLine = 1024;
// Sizes beyond this are more than any peer sends.
constexpr unsigned long long kLargestSize = (1ULL << 62) - 1;

bool IsBlank(char c)
{
	return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text)
{
	while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r'))
		text.remove_prefix(1);
	while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
		text.remove_suffix(1);
	return text;
}

bool SameWord(std::string_view a, std::string_view b)
{
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); i++) {
		const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
		if (lower(a[i]) != lower(b[i]))
			return false;
	}
	return true;
}

// A peer's text quoted for a line on standard error: at most 40 bytes, control bytes escaped.
std::string Quoted(std::string_view text)
{
	std::string quoted = "\"";
	for (size_t i = 0; i < text.size() && i < 40; i++) {
		const unsigned char c = static_cast<unsigned char>(text[i]);
		if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
			char escaped[8];
			std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
			quoted += escaped;
		} else {
			quoted += static_cast<char>(c);
		}
	}
	return quoted + (text.size() > 40 ? "...\"" : "\"");
}

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// The lines of a head, each without its line end.
std::vector<std::string_view> Lines(std::string_view head)
{
	std::vector<std::string_view> lines;
	while (!head.empty()) {
		const size_t end = head.find('\n');
		std::string_view line = head.substr(0, end);
		if (!line.empty() && line.back() == '\r')
			line.remove_suffix(1);
		lines.push_back(line);
		if (end == std::string_view::npos)
			break;
		head.remove_prefix(end + 1);
	}
	return lines;
}

// Where the head ends in text (after its empty line), or npos. Line ends may be CR LF or LF.
size_t HeadEnd(const std::string& text, size_t from)
{
	for (size_t at = text.find('\n', from); at != std::string::npos; at = text.find('\n', at + 1)) {
		if (at + 1 < text.size() && text[at + 1] == '\n')
			return at + 2;
		if (at + 2 < text.size() && text[at + 1] == '\r' && text[at + 2] == '\n')
			return at + 3;
	}
	return std::string::npos;
}

} // namespace

FeedReplyFraming::FeedReplyFraming(size_t room) : fRoom(room) {}

bool FeedReplyFraming::Take(const char* bytes, size_t count)
{
	if (fState != State::Head) {
		TakeBody(bytes, count);
		return fState != State::Ended;
	}
	// A blank line split between two pieces is found from a little before the new bytes.
	const size_t from = fText.size() >= 2 ? fText.size() - 2 : 0;
	const size_t kept = std::min(count, fRoom - fText.size());
	fText.append(bytes, kept);
	const size_t end = HeadEnd(fText, from);
	if (end == std::string::npos) {
		if (fText.size() < fRoom)
			return true;
		fState = State::Ended;
		return false;
	}
	// What followed the head is body, to be read by the framing that the head gives.
	const std::string rest = fText.substr(end) + std::string(bytes + kept, count - kept);
	fText.resize(end);
	Frame();
	const char* body = rest.data();
	size_t left = rest.size();
	TakeBody(body, left);
	return fState != State::Ended;
}

void FeedReplyFraming::Cut()
{
	switch (fState) {
	case State::Sized:
		Fault("the reply ended after " + std::to_string(fLength - fLeft) + " of the " +
		      std::to_string(fLength) + " bytes its Content-Length gives");
		break;
	case State::ChunkSize:
	case State::ChunkData:
	case State::ChunkEnd:
		Fault("the reply ended before its last chunk");
		break;
	default:
		break;
	}
}

void FeedReplyFraming::TakeBody(const char*& bytes, size_t& count)
{
	while (count > 0 && fState != State::Ended) {
		switch (fState) {
		case State::Unframed:
			Keep(bytes, count);
			bytes += count;
			count = 0;
			break;
		case State::Sized:
		case State::ChunkData: {
			const size_t taken = static_cast<size_t>(std::min<unsigned long long>(count, fLeft));
			const bool kept = Keep(bytes, taken);
			bytes += taken;
			count -= taken;
			fLeft -= taken;
			if (kept && fLeft == 0)
				fState = fState == State::Sized ? State::Ended : State::ChunkEnd;
			break;
		}
		case State::ChunkSize:
		case State::ChunkEnd: {
			const char c = *bytes++;
			count--;
			if (c != '\n') {
				fLine += c;
				if (fState == State::ChunkEnd && fLine != "\r")
					Fault("a chunk's data is not followed by a line end");
				else if (fLine.size() > kLongestChunkLine)
					Fault("a chunk-size line is longer than " + std::to_string(kLongestChunkLine) + " bytes");
				break;
			}
			if (fState == State::ChunkSize)
				ChunkSizeLine();
			else
				fState = State::ChunkSize;
			fLine.clear();
			break;
		}
		case State::Head:
		case State::Ended:
			return;
		}
	}
}

void FeedReplyFraming::Frame()
{
	const std::vector<std::string_view> lines = Lines(fText);
	fState = State::Unframed;
	// Only an HTTP reply is framed; anything else is read as it comes, to the connection's end.
	if (lines.empty() || lines[0].substr(0, 5) != "HTTP/")
		return;
	const size_t space = lines[0].find(' ');
	const std::string_view status =
	        space == std::string_view::npos ? "" : Trimmed(lines[0].substr(space + 1));
	// Replies that never carry a body, whatever their headers say.
	if (status.substr(0, 3) == "204" || status.substr(0, 3) == "304") {
		fState = State::Ended;
		return;
	}
	std::string_view lastCoding;
	bool encoded = false;
	std::vector<std::string_view> lengths;
	for (size_t i = 1; i < lines.size(); i++) {
		const size_t colon = lines[i].find(':');
		if (colon == std::string_view::npos)
			continue;
		const std::string_view name = Trimmed(lines[i].substr(0, colon));
		std::string_view value = Trimmed(lines[i].substr(colon + 1));
		if (SameWord(name, "Transfer-Encoding")) {
			encoded = true;
			// The codings are listed in the order applied; only the last one frames the body.
			const size_t comma = value.rfind(',');
			lastCoding = Trimmed(comma == std::string_view::npos ? value : value.substr(comma + 1));
		} else if (SameWord(name, "Content-Length")) {
			// "42, 42" is one length given twice.
			for (size_t comma; (comma = value.find(',')) != std::string_view::npos;
			     value.remove_prefix(comma + 1))
				lengths.push_back(Trimmed(value.substr(0, comma)));
			lengths.push_back(Trimmed(value));
		}
	}
	// A transfer coding overrides any length; a body coded otherwise than chunked ends at the
	// connection's end.
	if (encoded) {
		if (SameWord(lastCoding, "chunked"))
			fState = State::ChunkSize;
		return;
	}
	if (lengths.empty())
		return;
	unsigned long long length = 0;
	for (size_t i = 0; i < lengths.size(); i++) {
		unsigned long long value = 0;
		bool number = !lengths[i].empty();
		for (char c : lengths[i]) {
			if (c < '0' || c > '9' || value > kLargestSize / 10) {
				number = false;
				break;
			}
			value = value * 10 + static_cast<unsigned>(c - '0');
		}
		if (!number || (i > 0 && value != length)) {
			// Read to the connection's end, as a reply without a length is.
			Fault("the Content-Length " + Quoted(lengths[i]) + " is not one number of bytes");
			return;
		}
		length = value;
	}
	fLength = fLeft = length;
	fState = length == 0 ? State::Ended : State::Sized;
}

bool FeedReplyFraming::Keep(const char* bytes, size_t count)
{
	fText.append(bytes, std::min(count, fRoom - fText.size()));
	if (fText.size() < fRoom)
		return true;
	// Full: the reply is cut here, as a reply longer than the room always was.
	fState = State::Ended;
	return false;
}

void FeedReplyFraming::ChunkSizeLine()
{
	std::string_view line = fLine;
	if (!line.empty() && line.back() == '\r')
		line.remove_suffix(1);
	const std::string_view shown = line.substr(0, line.find(';'));
	unsigned long long size = 0;
	size_t digits = 0;
	for (; digits < line.size() && HexValue(line[digits]) >= 0; digits++) {
		if (size > kLargestSize / 16) {
			Fault("the chunk size " + Quoted(shown) + " is too large");
			return;
		}
		size = size * 16 + static_cast<unsigned>(HexValue(line[digits]));
	}
	// After the digits only blanks, then chunk extensions after a ";".
	size_t after = digits;
	while (after < line.size() && IsBlank(line[after]))
		after++;
	if (digits == 0 || (after < line.size() && line[after] != ';')) {
		const std::string_view trimmed = Trimmed(shown);
		Fault("the chunk size " + Quoted(shown) +
		      (!trimmed.empty() && trimmed[0] == '-' ? " is negative" : " is not a hexadecimal number"));
		return;
	}
	if (size == 0) {
		// The last chunk: trailers may follow, but the body is whole.
		fState = State::Ended;
		return;
	}
	fLeft = size;
	fState = State::ChunkData;
}

void FeedReplyFraming::Fault(const std::string& trouble)
{
	if (fTrouble.empty())
		fTrouble = trouble;
	if (fState != State::Unframed && fState != State::Head)
		fState = State::Ended;
}
