// A text of bytes, always NUL-terminated and never holding a NUL inside; lengths count bytes.
// Only what the system and the kits use: building a text, appending texts and numbers, and
// reading it back. Every text argument may be null, which counts as the empty text.
#pragma once

#include <SupportDefs.h>

#include <string>

class BString {
public:
	BString() = default;
	BString(const char* text);
	BString(const BString& other) = default;
	// Leaves `other` empty.
	BString(BString&& other) noexcept;
	~BString() = default;

	// Each copies the text: the argument may be freed or changed afterwards, and may point into
	// this string.
	BString& operator=(const BString& other) = default;
	BString& operator=(BString&& other) noexcept;
	BString& operator=(const char* text);
	BString& SetTo(const char* text);

	// Never null; stays valid until the next change of this string.
	const char* String() const { return fText.c_str(); }
	int32 Length() const { return static_cast<int32>(fText.size()); }

	// Appends a text, or a number written in decimal.
	BString& operator<<(const char* text);
	BString& operator<<(uint32 value);

private:
	std::string fText;
};
