// Mail kit: Base64 (the standard alphabet of RFC 4648) as mail and HTTP Basic credentials use it.
#pragma once

#include <SupportDefs.h>

// Encodes `length` bytes of `in` into `out`: four characters for every three bytes begun, "="
// filling the last group, no line breaks, then a terminating zero. `out` must hold
// 4 * ((length + 2) / 3) + 1 bytes. Returns the length of the text (without the zero), or
// B_BAD_VALUE for a null buffer or a negative length.
ssize_t encode_base64(char* out, const char* in, off_t length);

// Decodes `length` characters of Base64 text from `in` into `out`, which must hold
// 3 * (length / 4) + 3 bytes; the "=" filling ends the text. Adds no terminating zero. Returns
// the number of bytes decoded, or B_BAD_DATA for a character outside the alphabet or a text
// whose last group is incomplete, B_BAD_VALUE for a null buffer or a negative length.
ssize_t decode_base64(char* out, const char* in, off_t length);
