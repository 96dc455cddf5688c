// A text of bytes, always NUL-terminated and never holding a NUL inside. Positions and lengths
// count bytes. Searches return the position found, or B_ERROR (negative) when there is none.
//
// Ranges are forgiving: a position outside the text, or a negative length, makes an edit do
// nothing and a copy yield the empty text; a length that runs past the end is cut at the end.
// Every text argument may be null, which counts as the empty text. Input that carries a NUL is
// taken up to that NUL.
#pragma once

#include <SupportDefs.h>

#include <string>

class BString {
public:
	BString();
	BString(const char* text);
	BString(const char* text, int32 maxLength);
	BString(const BString& other);
	BString(BString&& other) noexcept;
	~BString();

	// Each copies the text: the argument may be freed or changed afterwards.
	BString& operator=(const BString& other);
	BString& operator=(BString&& other) noexcept;
	BString& operator=(const char* text);
	BString& operator=(char c);

	BString& SetTo(const char* text);
	BString& SetTo(const char* text, int32 maxLength);
	BString& SetTo(const BString& other);
	BString& SetTo(const BString& other, int32 maxLength);
	BString& SetTo(char c, int32 count);
	// Takes the other's text and leaves it empty.
	BString& Adopt(BString& from);

	// Never null; stays valid until the next change of this string.
	const char* String() const { return fText.c_str(); }
	int32 Length() const { return static_cast<int32>(fText.size()); }
	bool IsEmpty() const { return fText.empty(); }
	// The byte at `index`, or 0 outside the text.
	char ByteAt(int32 index) const;
	char operator[](int32 index) const { return ByteAt(index); }

	BString& operator+=(const BString& text);
	BString& operator+=(const char* text);
	BString& operator+=(char c);
	BString& Append(const BString& text);
	BString& Append(const char* text);
	BString& Append(const BString& text, int32 length);
	BString& Append(const char* text, int32 length);
	BString& Append(char c, int32 count);
	BString& Prepend(const BString& text);
	BString& Prepend(const char* text);
	BString& Prepend(const BString& text, int32 length);
	BString& Prepend(const char* text, int32 length);
	BString& Prepend(char c, int32 count);
	// Inserts before the byte at `position`; a position equal to Length() appends.
	BString& Insert(const char* text, int32 position);
	BString& Insert(const char* text, int32 length, int32 position);
	BString& Insert(const BString& text, int32 position);
	BString& Insert(char c, int32 count, int32 position);

	// Keeps the first `newLength` bytes; a negative length empties the string.
	BString& Truncate(int32 newLength);
	BString& Remove(int32 from, int32 length);
	BString& RemoveFirst(const char* text);
	BString& RemoveFirst(const BString& text);
	BString& RemoveLast(const char* text);
	BString& RemoveLast(const BString& text);
	BString& RemoveAll(const char* text);
	BString& RemoveAll(const BString& text);

	// Moves the bytes [from, from + length) into `into` (replacing its text) and removes them
	// from this string. `into` may not be this string.
	BString& MoveInto(BString& into, int32 from, int32 length);
	// Copies the range into `into`, replacing its text. CopyInto into this string is allowed.
	BString& CopyInto(BString& into, int32 from, int32 length) const;
	// Copies the range into a caller's buffer of at least `length` bytes, with no terminator.
	void CopyInto(char* into, int32 from, int32 length) const;

	// FindFirst looks at positions from `fromOffset` on; FindLast looks only at the first
	// `beforeOffset` bytes, so a match must end at or before it. An empty or null pattern is
	// found nowhere.
	int32 FindFirst(const char* text) const;
	int32 FindFirst(const BString& text) const;
	int32 FindFirst(const char* text, int32 fromOffset) const;
	int32 FindFirst(const BString& text, int32 fromOffset) const;
	int32 FindFirst(char c) const;
	int32 FindFirst(char c, int32 fromOffset) const;
	int32 FindLast(const char* text) const;
	int32 FindLast(const BString& text) const;
	int32 FindLast(const char* text, int32 beforeOffset) const;
	int32 FindLast(const BString& text, int32 beforeOffset) const;
	int32 FindLast(char c) const;
	int32 FindLast(char c, int32 beforeOffset) const;

	BString& ReplaceFirst(char replaceThis, char withThis);
	BString& ReplaceLast(char replaceThis, char withThis);
	BString& ReplaceAll(char replaceThis, char withThis, int32 fromOffset = 0);
	BString& ReplaceFirst(const char* replaceThis, const char* withThis);
	BString& ReplaceLast(const char* replaceThis, const char* withThis);
	// Replaces every occurrence that starts at or after `fromOffset`, scanning past each
	// replacement, so a replacement that contains the pattern is not replaced again.
	BString& ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset = 0);

	BString& ToLower();
	BString& ToUpper();

	// Byte-wise comparisons, like strcmp: negative, zero or positive.
	int Compare(const BString& other) const;
	int Compare(const char* other) const;
	int Compare(const BString& other, int32 length) const;
	int Compare(const char* other, int32 length) const;
	int ICompare(const BString& other) const;
	int ICompare(const char* other) const;

	bool operator==(const BString& other) const { return fText == other.fText; }
	bool operator!=(const BString& other) const { return !(*this == other); }
	bool operator<(const BString& other) const { return Compare(other) < 0; }
	bool operator<=(const BString& other) const { return Compare(other) <= 0; }
	bool operator>(const BString& other) const { return Compare(other) > 0; }
	bool operator>=(const BString& other) const { return Compare(other) >= 0; }
	bool operator==(const char* other) const { return Compare(other) == 0; }
	bool operator!=(const char* other) const { return Compare(other) != 0; }
	bool operator<(const char* other) const { return Compare(other) < 0; }
	bool operator<=(const char* other) const { return Compare(other) <= 0; }
	bool operator>(const char* other) const { return Compare(other) > 0; }
	bool operator>=(const char* other) const { return Compare(other) >= 0; }

	// Appends a text or a number written in decimal (floats with two decimals, as "%.2f").
	BString& operator<<(const char* text);
	BString& operator<<(const BString& text);
	BString& operator<<(char c);
	BString& operator<<(bool value);
	BString& operator<<(int value);
	BString& operator<<(unsigned int value);
	BString& operator<<(long value);
	BString& operator<<(unsigned long value);
	BString& operator<<(long long value);
	BString& operator<<(unsigned long long value);
	BString& operator<<(float value);
	BString& operator<<(double value);

	// Direct writing: LockBuffer hands out room for `maxLength` bytes plus a terminator (the
	// current text first); it stays valid until UnlockBuffer, which takes the text up to
	// `length` bytes or, for -1, up to the first NUL.
	char* LockBuffer(int32 maxLength);
	BString& UnlockBuffer(int32 length = -1);

private:
	std::string fText;
};

bool operator==(const char* a, const BString& b);
bool operator!=(const char* a, const BString& b);
bool operator<(const char* a, const BString& b);
bool operator<=(const char* a, const BString& b);
bool operator>(const char* a, const BString& b);
bool operator>=(const char* a, const BString& b);

int Compare(const BString& a, const BString& b);
int ICompare(const BString& a, const BString& b);
