#include <String.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The text up to its first NUL, at most `maxLength` bytes (negative: no limit); null is empty.
std::string_view Text(const char* text, int32 maxLength = -1)
{
	if (text == nullptr || maxLength == 0)
		return {};
	if (maxLength < 0)
		return std::string_view(text);
	const void* nul = std::memchr(text, '\0', static_cast<size_t>(maxLength));
	size_t length = nul != nullptr ? static_cast<const char*>(nul) - text : static_cast<size_t>(maxLength);
	return std::string_view(text, length);
}

std::string_view Text(const BString& text, int32 maxLength = -1)
{
	std::string_view all(text.String(), static_cast<size_t>(text.Length()));
	if (maxLength >= 0 && static_cast<size_t>(maxLength) < all.size())
		all = all.substr(0, static_cast<size_t>(maxLength));
	return all;
}

int32 Position(size_t found)
{
	return found == std::string::npos ? B_ERROR : static_cast<int32>(found);
}

int Sign(int value)
{
	return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

BString::BString() = default;

BString::BString(const char* text) : fText(Text(text)) {}

BString::BString(const char* text, int32 maxLength) : fText(Text(text, maxLength)) {}

BString::BString(const BString& other) = default;

BString::BString(BString&& other) noexcept : fText(std::move(other.fText))
{
	other.fText.clear();
}

BString::~BString() = default;

BString& BString::operator=(const BString& other) = default;

BString& BString::operator=(BString&& other) noexcept
{
	if (this != &other) {
		fText = std::move(other.fText);
		other.fText.clear();
	}
	return *this;
}

BString& BString::operator=(const char* text)
{
	return SetTo(text);
}

BString& BString::operator=(char c)
{
	return SetTo(c, 1);
}

BString& BString::SetTo(const char* text)
{
	return SetTo(text, -1);
}

BString& BString::SetTo(const char* text, int32 maxLength)
{
	// The text may point into this string: build the new text before letting go of the old.
	std::string copy(Text(text, maxLength));
	fText.swap(copy);
	return *this;
}

BString& BString::SetTo(const BString& other)
{
	return SetTo(other, -1);
}

BString& BString::SetTo(const BString& other, int32 maxLength)
{
	std::string copy(Text(other, maxLength));
	fText.swap(copy);
	return *this;
}

BString& BString::SetTo(char c, int32 count)
{
	fText.clear();
	return Append(c, count);
}

BString& BString::Adopt(BString& from)
{
	if (&from != this) {
		fText = std::move(from.fText);
		from.fText.clear();
	}
	return *this;
}

char BString::ByteAt(int32 index) const
{
	if (index < 0 || index >= Length())
		return 0;
	return fText[static_cast<size_t>(index)];
}

BString& BString::operator+=(const BString& text)
{
	return Append(text);
}

BString& BString::operator+=(const char* text)
{
	return Append(text);
}

BString& BString::operator+=(char c)
{
	return Append(c, 1);
}

BString& BString::Append(const BString& text)
{
	return Append(text, text.Length());
}

BString& BString::Append(const char* text)
{
	return Append(text, -1);
}

BString& BString::Append(const BString& text, int32 length)
{
	if (length < 0)
		return *this;
	std::string copy(Text(text, length));
	fText += copy;
	return *this;
}

BString& BString::Append(const char* text, int32 length)
{
	std::string copy(Text(text, length));
	fText += copy;
	return *this;
}

BString& BString::Append(char c, int32 count)
{
	if (c != '\0' && count > 0)
		fText.append(static_cast<size_t>(count), c);
	return *this;
}

BString& BString::Prepend(const BString& text)
{
	return Insert(text, 0);
}

BString& BString::Prepend(const char* text)
{
	return Insert(text, 0);
}

BString& BString::Prepend(const BString& text, int32 length)
{
	if (length < 0)
		return *this;
	std::string copy(Text(text, length));
	fText.insert(0, copy);
	return *this;
}

BString& BString::Prepend(const char* text, int32 length)
{
	return Insert(text, length, 0);
}

BString& BString::Prepend(char c, int32 count)
{
	return Insert(c, count, 0);
}

BString& BString::Insert(const char* text, int32 position)
{
	return Insert(text, -1, position);
}

BString& BString::Insert(const char* text, int32 length, int32 position)
{
	if (position < 0 || position > Length())
		return *this;
	std::string copy(Text(text, length));
	fText.insert(static_cast<size_t>(position), copy);
	return *this;
}

BString& BString::Insert(const BString& text, int32 position)
{
	if (position < 0 || position > Length())
		return *this;
	std::string copy(Text(text));
	fText.insert(static_cast<size_t>(position), copy);
	return *this;
}

BString& BString::Insert(char c, int32 count, int32 position)
{
	if (position < 0 || position > Length() || c == '\0' || count <= 0)
		return *this;
	fText.insert(static_cast<size_t>(position), static_cast<size_t>(count), c);
	return *this;
}

BString& BString::Truncate(int32 newLength)
{
	if (newLength < 0)
		newLength = 0;
	if (newLength < Length())
		fText.resize(static_cast<size_t>(newLength));
	return *this;
}

BString& BString::Remove(int32 from, int32 length)
{
	if (from < 0 || length <= 0 || from >= Length())
		return *this;
	fText.erase(static_cast<size_t>(from), static_cast<size_t>(length));
	return *this;
}

BString& BString::RemoveFirst(const char* text)
{
	int32 found = FindFirst(text);
	if (found >= 0)
		Remove(found, static_cast<int32>(std::strlen(text)));
	return *this;
}

BString& BString::RemoveFirst(const BString& text)
{
	return RemoveFirst(text.String());
}

BString& BString::RemoveLast(const char* text)
{
	int32 found = FindLast(text);
	if (found >= 0)
		Remove(found, static_cast<int32>(std::strlen(text)));
	return *this;
}

BString& BString::RemoveLast(const BString& text)
{
	return RemoveLast(text.String());
}

BString& BString::RemoveAll(const char* text)
{
	return ReplaceAll(text, "");
}

BString& BString::RemoveAll(const BString& text)
{
	return RemoveAll(text.String());
}

BString& BString::MoveInto(BString& into, int32 from, int32 length)
{
	if (&into == this)
		return *this;
	CopyInto(into, from, length);
	Remove(from, length);
	return *this;
}

BString& BString::CopyInto(BString& into, int32 from, int32 length) const
{
	std::string copy;
	if (from >= 0 && length > 0 && from < Length())
		copy = fText.substr(static_cast<size_t>(from), static_cast<size_t>(length));
	into.fText.swap(copy);
	return into;
}

void BString::CopyInto(char* into, int32 from, int32 length) const
{
	if (into == nullptr || from < 0 || length <= 0 || from >= Length())
		return;
	size_t n = std::min(static_cast<size_t>(length), fText.size() - static_cast<size_t>(from));
	std::memcpy(into, fText.data() + from, n);
}

int32 BString::FindFirst(const char* text) const
{
	return FindFirst(text, 0);
}

int32 BString::FindFirst(const BString& text) const
{
	return FindFirst(text.String(), 0);
}

int32 BString::FindFirst(const char* text, int32 fromOffset) const
{
	std::string_view pattern = Text(text);
	if (pattern.empty() || fromOffset < 0)
		return B_ERROR;
	return Position(fText.find(pattern, static_cast<size_t>(fromOffset)));
}

int32 BString::FindFirst(const BString& text, int32 fromOffset) const
{
	return FindFirst(text.String(), fromOffset);
}

int32 BString::FindFirst(char c) const
{
	return FindFirst(c, 0);
}

int32 BString::FindFirst(char c, int32 fromOffset) const
{
	if (c == '\0' || fromOffset < 0)
		return B_ERROR;
	return Position(fText.find(c, static_cast<size_t>(fromOffset)));
}

int32 BString::FindLast(const char* text) const
{
	return FindLast(text, Length());
}

int32 BString::FindLast(const BString& text) const
{
	return FindLast(text.String(), Length());
}

int32 BString::FindLast(const char* text, int32 beforeOffset) const
{
	std::string_view pattern = Text(text);
	if (pattern.empty() || beforeOffset < 0)
		return B_ERROR;
	size_t limit = std::min(static_cast<size_t>(beforeOffset), fText.size());
	if (pattern.size() > limit)
		return B_ERROR;
	return Position(std::string_view(fText).substr(0, limit).rfind(pattern));
}

int32 BString::FindLast(const BString& text, int32 beforeOffset) const
{
	return FindLast(text.String(), beforeOffset);
}

int32 BString::FindLast(char c) const
{
	return FindLast(c, Length());
}

int32 BString::FindLast(char c, int32 beforeOffset) const
{
	if (c == '\0' || beforeOffset <= 0)
		return B_ERROR;
	size_t limit = std::min(static_cast<size_t>(beforeOffset), fText.size());
	return Position(std::string_view(fText).substr(0, limit).rfind(c));
}

BString& BString::ReplaceFirst(char replaceThis, char withThis)
{
	int32 found = FindFirst(replaceThis);
	if (found >= 0 && withThis != '\0')
		fText[static_cast<size_t>(found)] = withThis;
	return *this;
}

BString& BString::ReplaceLast(char replaceThis, char withThis)
{
	int32 found = FindLast(replaceThis);
	if (found >= 0 && withThis != '\0')
		fText[static_cast<size_t>(found)] = withThis;
	return *this;
}

BString& BString::ReplaceAll(char replaceThis, char withThis, int32 fromOffset)
{
	if (replaceThis == '\0' || withThis == '\0' || fromOffset < 0)
		return *this;
	for (size_t i = static_cast<size_t>(fromOffset); i < fText.size(); i++) {
		if (fText[i] == replaceThis)
			fText[i] = withThis;
	}
	return *this;
}

BString& BString::ReplaceFirst(const char* replaceThis, const char* withThis)
{
	int32 found = FindFirst(replaceThis);
	if (found >= 0) {
		std::string replacement(Text(withThis));
		fText.replace(static_cast<size_t>(found), std::strlen(replaceThis), replacement);
	}
	return *this;
}

BString& BString::ReplaceLast(const char* replaceThis, const char* withThis)
{
	int32 found = FindLast(replaceThis);
	if (found >= 0) {
		std::string replacement(Text(withThis));
		fText.replace(static_cast<size_t>(found), std::strlen(replaceThis), replacement);
	}
	return *this;
}

BString& BString::ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset)
{
	std::string pattern(Text(replaceThis));
	if (pattern.empty() || fromOffset < 0 || fromOffset >= Length())
		return *this;
	std::string replacement(Text(withThis));
	std::string result = fText.substr(0, static_cast<size_t>(fromOffset));
	size_t at = static_cast<size_t>(fromOffset);
	for (;;) {
		size_t found = fText.find(pattern, at);
		if (found == std::string::npos)
			break;
		result.append(fText, at, found - at);
		result += replacement;
		at = found + pattern.size();
	}
	result.append(fText, at, std::string::npos);
	fText.swap(result);
	return *this;
}

BString& BString::ToLower()
{
	for (char& c : fText)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return *this;
}

BString& BString::ToUpper()
{
	for (char& c : fText)
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	return *this;
}

int BString::Compare(const BString& other) const
{
	return Sign(std::strcmp(String(), other.String()));
}

int BString::Compare(const char* other) const
{
	return Sign(std::strcmp(String(), other != nullptr ? other : ""));
}

int BString::Compare(const BString& other, int32 length) const
{
	return Compare(other.String(), length);
}

int BString::Compare(const char* other, int32 length) const
{
	if (length <= 0)
		return 0;
	return Sign(std::strncmp(String(), other != nullptr ? other : "", static_cast<size_t>(length)));
}

int BString::ICompare(const BString& other) const
{
	return ICompare(other.String());
}

int BString::ICompare(const char* other) const
{
	return Sign(strcasecmp(String(), other != nullptr ? other : ""));
}

BString& BString::operator<<(const char* text)
{
	return Append(text);
}

BString& BString::operator<<(const BString& text)
{
	return Append(text);
}

BString& BString::operator<<(char c)
{
	return Append(c, 1);
}

BString& BString::operator<<(bool value)
{
	return Append(value ? "true" : "false");
}

BString& BString::operator<<(int value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(unsigned int value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(long value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(unsigned long value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(long long value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(unsigned long long value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(float value)
{
	return *this << static_cast<double>(value);
}

BString& BString::operator<<(double value)
{
	char buffer[64];
	std::snprintf(buffer, sizeof(buffer), "%.2f", value);
	return Append(buffer);
}

char* BString::LockBuffer(int32 maxLength)
{
	if (maxLength > Length())
		fText.resize(static_cast<size_t>(maxLength), '\0');
	return fText.data();
}

BString& BString::UnlockBuffer(int32 length)
{
	// Whatever the writer left, the text ends at its first NUL: no NUL may live inside.
	size_t end = std::strlen(fText.c_str());
	if (length >= 0 && static_cast<size_t>(length) < end)
		end = static_cast<size_t>(length);
	fText.resize(end);
	return *this;
}

bool operator==(const char* a, const BString& b)
{
	return b.Compare(a) == 0;
}

bool operator!=(const char* a, const BString& b)
{
	return b.Compare(a) != 0;
}

bool operator<(const char* a, const BString& b)
{
	return b.Compare(a) > 0;
}

bool operator<=(const char* a, const BString& b)
{
	return b.Compare(a) >= 0;
}

bool operator>(const char* a, const BString& b)
{
	return b.Compare(a) < 0;
}

bool operator>=(const char* a, const BString& b)
{
	return b.Compare(a) <= 0;
}

int Compare(const BString& a, const BString& b)
{
	return a.Compare(b);
}

int ICompare(const BString& a, const BString& b)
{
	return a.ICompare(b);
}
