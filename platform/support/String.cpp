#include <String.h>

#include <utility>

BString::BString(const char* text) : fText(text != nullptr ? text : "") {}

BString::BString(BString&& other) noexcept : fText(std::exchange(other.fText, std::string())) {}

BString& BString::operator=(BString&& other) noexcept
{
	if (this != &other)
		fText = std::exchange(other.fText, std::string());
	return *this;
}

BString& BString::operator=(const char* text)
{
	return SetTo(text);
}

BString& BString::SetTo(const char* text)
{
	// The text may point into this string: build the new text before letting go of the old.
	std::string copy(text != nullptr ? text : "");
	fText = std::move(copy);
	return *this;
}

BString& BString::operator<<(const char* text)
{
	if (text != nullptr)
		fText += text;
	return *this;
}

BString& BString::operator<<(uint32 value)
{
	fText += std::to_string(value);
	return *this;
}
