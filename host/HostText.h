// The text forms of the host's lines: quoted fields on the way out, and commands split into
// words on the way in. A quoted field is enclosed in double quotes, with backslash escapes for
// the quote, the backslash, \n, \r, \t and \xHH for every other control byte; every other byte,
// UTF-8 included, stands as it is.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

class BMessage;

namespace DeskbarHost {

std::string Quote(const std::string& text);

struct Word {
	std::string text;
	// Written in quotes: a label, never a number or a keyword.
	bool quoted = false;

	bool operator==(const Word& other) const = default;
};

// Splits a command line at blanks into bare words and quoted fields (escapes as above). False,
// with the reason in *error, for an unterminated quote or a bad escape; a quote that touches a
// bare word starts a new word.
bool SplitWords(const std::string& line, std::vector<Word>* words, std::string* error);

// The name of a status code, as the host prints it ("B_ENTRY_NOT_FOUND"), or its number.
std::string StatusName(status_t status);

// A four-character code as its characters, each byte outside printable ASCII as ".".
std::string FourCC(uint32 code);

// The message's fields as ` "name"=value` words, each after a blank: strings quoted, numbers and
// truth values as they are, every other type by its type code in single quotes.
std::string DescribeFields(const BMessage& message);

// The number of characters of a UTF-8 text, as a person types them.
size_t CountCharacters(const std::string& text);

} // namespace DeskbarHost
