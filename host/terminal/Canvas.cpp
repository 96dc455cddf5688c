/*
 * Measures and cuts UTF-8 text by terminal cells rather than bytes. Both public functions step
 * through the text with one decoder and take widths from wcwidth. Without Unicode each character
 * becomes one ASCII byte, so the size of the result is its width.
 */
#include "Canvas.h"

#include <cwchar>

namespace DeskbarHost {

namespace {

// The code point at `text[*at]`, moving *at past it; a byte that starts no character stands
// for itself.
char32_t NextCharacter(const std::string& text, size_t* at)
{
	unsigned char first = static_cast<unsigned char>(text[*at]);
	int length = first < 0x80         ? 1
	             : (first >> 5) == 6  ? 2
	             : (first >> 4) == 14 ? 3
	             : (first >> 3) == 30 ? 4
	                                  : 1;
	if (*at + size_t(length) > text.size())
		length = 1;
	// The mask drops the length bits of the first byte: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
	char32_t value = length == 1 ? first : first & (0x7f >> length);
	for (int i = 1; i < length; i++)
		value = (value << 6) | (static_cast<unsigned char>(text[*at + size_t(i)]) & 0x3f);
	*at += size_t(length);
	return value;
}

int Width(char32_t character)
{
	int width = wcwidth(wchar_t(character));
	// wcwidth answers -1 for an unprintable character, which would shrink the sum.
	return width < 0 ? 1 : width;
}

} // namespace

int CellWidth(const std::string& text, bool unicode)
{
	if (!unicode)
		return int(FitText(text, 1 << 20, false).size());
	int cells = 0;
	for (size_t at = 0; at < text.size();)
		cells += Width(NextCharacter(text, &at));
	return cells;
}

std::string FitText(const std::string& text, int width, bool unicode, bool mark)
{
	std::string out;
	int cells = 0;
	bool cut = false;
	for (size_t at = 0; at < text.size();) {
		size_t start = at;
		char32_t character = NextCharacter(text, &at);
		int w = unicode ? Width(character) : 1;
		if (cells + w > width) {
			cut = true;
			break;
		}
		if (unicode)
			out.append(text, start, at - start);
		else
			out += character >= 0x20 && character < 0x7f ? char(character) : '?';
		cells += w;
	}
	if (cut && mark && width > 0) {
		// The cut mark takes the last cell.
		while (!out.empty() && CellWidth(out, unicode) > width - 1) {
			size_t last = out.size() - 1;
			// Steps back over continuation bytes (10xxxxxx) so that a whole character goes:
			// "abcdef" at width 4 is "abcd" here, then "abc~".
			while (last > 0 && (static_cast<unsigned char>(out[last]) & 0xc0) == 0x80)
				last--;
			out.erase(last);
		}
		out += '~';
	}
	return out;
}

} // namespace DeskbarHost
