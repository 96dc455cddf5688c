/*
 * Turns values into text that fits on one line, and takes such text apart again. Quote writes the
 * escapes that SplitWords undoes, so a string with line ends or control bytes survives the trip
 * through a single line. DescribeFields uses Quote for names and strings and FourCC for types it
 * does not spell out. The functions keep no state between calls.
 */
#include "HostText.h"

#include <Message.h>
#include <TypeConstants.h>

#include <cstdio>

namespace DeskbarHost {

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which SplitWords reports
// as a bad escape.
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

bool IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string Quote(const std::string& text)
{
	std::string out = "\"";
	for (char c : text) {
		// Where char is signed, a UTF-8 byte such as 0xc3 is negative and would pass the test for
		// control bytes below; the unsigned copy keeps it out.
		unsigned char byte = static_cast<unsigned char>(c);
		switch (c) {
		case '"':
			out += "\\\"";
			break;
		case '\\':
			out += "\\\\";
			break;
		case '\n':
			out += "\\n";
			break;
		case '\r':
			out += "\\r";
			break;
		case '\t':
			out += "\\t";
			break;
		default:
			if (byte < 0x20 || byte == 0x7f) {
				// Five bytes hold the backslash, the x, two digits and the closing zero: byte 0x1b
				// becomes \x1b.
				char escape[5];
				std::snprintf(escape, sizeof(escape), "\\x%02x", byte);
				out += escape;
			} else {
				out += c;
			}
		}
	}
	return out + "\"";
}

// On failure *words still holds the words read before the error, so a caller must go by the
// result.
bool SplitWords(const std::string& line, std::vector<Word>* words, std::string* error)
{
	words->clear();
	size_t i = 0;
	while (i < line.size()) {
		if (IsBlank(line[i])) {
			i++;
			continue;
		}
		Word word;
		if (line[i] != '"') {
			// A backslash has no meaning in a bare word. The loop stops at a quote without
			// consuming it, so open"a b" gives the bare word open and then the quoted word a b.
			while (i < line.size() && !IsBlank(line[i]) && line[i] != '"')
				word.text += line[i++];
			words->push_back(word);
			continue;
		}
		word.quoted = true;
		i++;
		bool closed = false;
		while (i < line.size()) {
			char c = line[i++];
			if (c == '"') {
				closed = true;
				break;
			}
			if (c != '\\') {
				word.text += c;
				continue;
			}
			// A backslash at the very end of the line leaves closed false and is reported as an
			// unterminated quote.
			if (i >= line.size())
				break;
			char escape = line[i++];
			switch (escape) {
			case '"':
			case '\\':
				word.text += escape;
				break;
			case 'n':
				word.text += '\n';
				break;
			case 'r':
				word.text += '\r';
				break;
			case 't':
				word.text += '\t';
				break;
			case 'x': {
				// Each digit is checked against the end of the line before it is read. \x41 gives
				// 4 * 16 + 1 = 65, the letter A.
				int high = i < line.size() ? HexValue(line[i]) : -1;
				int low = i + 1 < line.size() ? HexValue(line[i + 1]) : -1;
				if (high < 0 || low < 0) {
					*error = "bad \\x escape";
					return false;
				}
				word.text += char(high * 16 + low);
				i += 2;
				break;
			}
			default:
				*error = std::string("unknown escape \\") + escape;
				return false;
			}
		}
		if (!closed) {
			*error = "unterminated quote";
			return false;
		}
		// An empty pair of quotes also arrives here and gives a word with no text that is still
		// marked as quoted.
		words->push_back(word);
	}
	return true;
}

std::string StatusName(status_t status)
{
	struct Name {
		status_t status;
		const char* name;
	};
	static const Name kNames[] = {
	        {B_OK, "B_OK"},
	        {B_ERROR, "B_ERROR"},
	        {B_NO_MEMORY, "B_NO_MEMORY"},
	        {B_IO_ERROR, "B_IO_ERROR"},
	        {B_PERMISSION_DENIED, "B_PERMISSION_DENIED"},
	        {B_BAD_INDEX, "B_BAD_INDEX"},
	        {B_BAD_TYPE, "B_BAD_TYPE"},
	        {B_BAD_VALUE, "B_BAD_VALUE"},
	        {B_NAME_NOT_FOUND, "B_NAME_NOT_FOUND"},
	        {B_NAME_IN_USE, "B_NAME_IN_USE"},
	        {B_TIMED_OUT, "B_TIMED_OUT"},
	        {B_CANCELED, "B_CANCELED"},
	        {B_BAD_DATA, "B_BAD_DATA"},
	        {B_NOT_ALLOWED, "B_NOT_ALLOWED"},
	        {B_BUSY, "B_BUSY"},
	        {B_NOT_AN_EXECUTABLE, "B_NOT_AN_EXECUTABLE"},
	        {B_ENTRY_NOT_FOUND, "B_ENTRY_NOT_FOUND"},
	        {B_NOT_A_DIRECTORY, "B_NOT_A_DIRECTORY"},
	        {B_IS_A_DIRECTORY, "B_IS_A_DIRECTORY"},
	        {B_LAUNCH_FAILED, "B_LAUNCH_FAILED"},
	};
	for (const Name& name : kNames) {
		if (name.status == status)
			return name.name;
	}
	return std::to_string(status);
}

std::string FourCC(uint32 code)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8) {
		// The highest byte comes first, so 0x54526174 reads TRat.
		char c = char((code >> shift) & 0xff);
		text += c >= 0x20 && c < 0x7f ? c : '.';
	}
	return text;
}

std::string DescribeFields(const BMessage& message)
{
	std::string out;
	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		// A name that holds several values is written once for each of them, in index order.
		for (int32 index = 0; index < count; index++) {
			std::string value;
			const char* string = nullptr;
			int32 number = 0;
			int64 wide = 0;
			bool truth = false;
			if (type == B_STRING_TYPE && message.FindString(name, index, &string) == B_OK)
				value = Quote(string);
			else if (type == B_INT32_TYPE && message.FindInt32(name, index, &number) == B_OK)
				value = std::to_string(number);
			else if (type == B_INT64_TYPE && message.FindInt64(name, index, &wide) == B_OK)
				value = std::to_string(wide);
			else if (type == B_BOOL_TYPE && message.FindBool(name, index, &truth) == B_OK)
				value = truth ? "true" : "false";
			else
				value = "'" + FourCC(type) + "'";
			out += " " + Quote(name) + "=" + value;
		}
	}
	return out;
}

size_t CountCharacters(const std::string& text)
{
	size_t count = 0;
	for (unsigned char c : text) {
		// UTF-8 continuation bytes have the form 10xxxxxx and are passed over, so the two bytes
		// 0xc3 0xa9 count as one character.
		if ((c & 0xc0) != 0x80)
			count++;
	}
	return count;
}

} // namespace DeskbarHost
