// Internal to the renderer: UTF-8 text read one code point at a time, as every face counts it.
#pragma once

#include <SupportDefs.h>

namespace BPrivate {

// The next code point of the text at `text`, which it moves past it; a byte that starts no valid
// sequence, and a sequence that names no character (a surrogate, beyond U+10FFFF), stand for
// U+FFFD. `text` must not be at its terminating zero.
inline uint32 NextCodePoint(const char*& text)
{
	const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
	uint32 first = p[0];
	int32 length = first < 0x80           ? 1
	               : (first >> 5) == 0x6  ? 2
	               : (first >> 4) == 0xe  ? 3
	               : (first >> 3) == 0x1e ? 4
	                                      : 0;
	if (length == 0) {
		text++;
		return 0xfffd;
	}
	uint32 point = length == 1 ? first : first & (0x7f >> length);
	for (int32 i = 1; i < length; i++) {
		// The terminating zero is no continuation byte, so the text never runs past its end.
		if ((p[i] & 0xc0) != 0x80) {
			text += i;
			return 0xfffd;
		}
		point = (point << 6) | (p[i] & 0x3f);
	}
	text += length;
	if (point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
		return 0xfffd;
	return point;
}

} // namespace BPrivate
