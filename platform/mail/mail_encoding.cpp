#include <mail_encoding.h>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c)
{
	if (c >= 'A' && c <= 'Z')
		return c - 'A';
	if (c >= 'a' && c <= 'z')
		return c - 'a' + 26;
	if (c >= '0' && c <= '9')
		return c - '0' + 52;
	if (c == '+')
		return 62;
	if (c == '/')
		return 63;
	return -1;
}

} // namespace

ssize_t encode_base64(char* out, const char* in, off_t length)
{
	if (out == nullptr || length < 0 || (in == nullptr && length > 0))
		return B_BAD_VALUE;
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in);
	char* cursor = out;
	off_t index = 0;
	for (; index + 3 <= length; index += 3) {
		uint32 group = (uint32(bytes[index]) << 16) | (uint32(bytes[index + 1]) << 8) | bytes[index + 2];
		*cursor++ = kAlphabet[(group >> 18) & 0x3F];
		*cursor++ = kAlphabet[(group >> 12) & 0x3F];
		*cursor++ = kAlphabet[(group >> 6) & 0x3F];
		*cursor++ = kAlphabet[group & 0x3F];
	}
	off_t left = length - index;
	if (left > 0) {
		uint32 group = uint32(bytes[index]) << 16;
		if (left == 2)
			group |= uint32(bytes[index + 1]) << 8;
		*cursor++ = kAlphabet[(group >> 18) & 0x3F];
		*cursor++ = kAlphabet[(group >> 12) & 0x3F];
		*cursor++ = left == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
		*cursor++ = '=';
	}
	*cursor = '\0';
	return cursor - out;
}

ssize_t decode_base64(char* out, const char* in, off_t length)
{
	if (out == nullptr || length < 0 || (in == nullptr && length > 0))
		return B_BAD_VALUE;
	char* cursor = out;
	uint32 group = 0;
	int count = 0;
	off_t index = 0;
	for (; index < length && in[index] != '='; index++) {
		int value = ValueOf(in[index]);
		if (value < 0)
			return B_BAD_DATA;
		group = (group << 6) | uint32(value);
		if (++count == 4) {
			*cursor++ = char(group >> 16);
			*cursor++ = char(group >> 8);
			*cursor++ = char(group);
			group = 0;
			count = 0;
		}
	}
	// Only "=" may follow the filling.
	for (; index < length; index++) {
		if (in[index] != '=')
			return B_BAD_DATA;
	}
	if (count == 1)
		return B_BAD_DATA;
	if (count == 2) {
		*cursor++ = char(group >> 4);
	} else if (count == 3) {
		*cursor++ = char(group >> 10);
		*cursor++ = char(group >> 2);
	}
	return cursor - out;
}
