#include <mail_encoding.h>

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12 bits: half a group in one look-up.
constexpr std::array<std::array<char, 2>, 4096> kPairs = [] {
	std::array<std::array<char, 2>, 4096> pairs{};
	for (unsigned i = 0; i < 4096; i++)
		pairs[i] = {kAlphabet[i >> 6], kAlphabet[i & 0x3F]};
	return pairs;
}();

// A character's six bits, or kNotBase64 (also for "=").
constexpr uint8 kNotBase64 = 0xFF;
constexpr std::array<uint8, 256> kValues = [] {
	std::array<uint8, 256> values{};
	values.fill(kNotBase64);
	for (uint8 i = 0; i < 64; i++)
		values[static_cast<unsigned char>(kAlphabet[i])] = i;
	return values;
}();

// The bits of a character already shifted to its place in a group of 24, one table per place, so
// that a group is four look-ups joined; a character outside the alphabet sets a bit above them.
constexpr uint32 kOutside = uint32(1) << 24;
constexpr std::array<uint32, 256> PlacedValues(int shift)
{
	std::array<uint32, 256> placed{};
	for (unsigned c = 0; c < 256; c++)
		placed[c] = kValues[c] == kNotBase64 ? kOutside : uint32(kValues[c]) << shift;
	return placed;
}
constexpr std::array<uint32, 256> kPlaced0 = PlacedValues(18);
constexpr std::array<uint32, 256> kPlaced1 = PlacedValues(12);
constexpr std::array<uint32, 256> kPlaced2 = PlacedValues(6);
constexpr std::array<uint32, 256> kPlaced3 = PlacedValues(0);

inline void PutGroup(char* out, uint32 group)
{
	std::memcpy(out, kPairs[group >> 12].data(), 2);
	std::memcpy(out + 2, kPairs[group & 0xFFF].data(), 2);
}

// Eight bytes at from, the first one most significant.
inline uint64 LoadBigEndian(const unsigned char* from)
{
	uint64 bits;
	std::memcpy(&bits, from, sizeof bits);
	if constexpr (std::endian::native == std::endian::little)
		bits = __builtin_bswap64(bits);
	return bits;
}

// The top 48 bits of bits to six bytes at to, the most significant first; the two bytes after
// them are overwritten as well.
inline void StoreBigEndian(uint64 bits, char* to)
{
	if constexpr (std::endian::native == std::endian::little)
		bits = __builtin_bswap64(bits);
	std::memcpy(to, &bits, sizeof bits);
}

inline uint32 GroupBits(const unsigned char* text)
{
	return kPlaced0[text[0]] | kPlaced1[text[1]] | kPlaced2[text[2]] | kPlaced3[text[3]];
}

} // namespace

ssize_t encode_base64(char* out, const char* in, off_t length)
{
	if (out == nullptr || length < 0 || (in == nullptr && length > 0))
		return B_BAD_VALUE;
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in);
	char* cursor = out;
	off_t index = 0;
	// Four groups at a time come from two reads of eight bytes, as long as those stay within the
	// input.
	for (; index + 14 <= length; index += 12) {
		const uint64 first = LoadBigEndian(bytes + index);
		const uint64 second = LoadBigEndian(bytes + index + 6);
		PutGroup(cursor, uint32(first >> 40));
		PutGroup(cursor + 4, uint32(first >> 16) & 0xFFFFFF);
		PutGroup(cursor + 8, uint32(second >> 40));
		PutGroup(cursor + 12, uint32(second >> 16) & 0xFFFFFF);
		cursor += 16;
	}
	for (; index + 3 <= length; index += 3) {
		PutGroup(cursor, (uint32(bytes[index]) << 16) | (uint32(bytes[index + 1]) << 8) | bytes[index + 2]);
		cursor += 4;
	}
	off_t left = length - index;
	if (left > 0) {
		uint32 group = uint32(bytes[index]) << 16;
		if (left == 2)
			group |= uint32(bytes[index + 1]) << 8;
		PutGroup(cursor, group);
		if (left == 1)
			cursor[2] = '=';
		cursor[3] = '=';
		cursor += 4;
	}
	*cursor = '\0';
	return cursor - out;
}

ssize_t decode_base64(char* out, const char* in, off_t length)
{
	if (out == nullptr || length < 0 || (in == nullptr && length > 0))
		return B_BAD_VALUE;
	const unsigned char* text = reinterpret_cast<const unsigned char*>(in);
	char* cursor = out;
	off_t index = 0;
	// Whole groups of the alphabet go straight through, two at a time in one write of eight bytes
	// while the group after them is whole as well, so that its bytes replace the two written
	// beyond; the group that holds the first "=" or a character outside the alphabet is left to
	// the loop below, which tells the two apart.
	if (length >= 12) {
		uint32 first = GroupBits(text);
		for (; index + 12 <= length; index += 8) {
			const uint32 second = GroupBits(text + index + 4);
			const uint32 third = GroupBits(text + index + 8);
			if ((first | second | third) & kOutside)
				break;
			StoreBigEndian((uint64(first) << 40) | (uint64(second) << 16), cursor);
			cursor += 6;
			first = third;
		}
	}
	for (; index + 4 <= length; index += 4) {
		const uint32 group = GroupBits(text + index);
		if (group & kOutside)
			break;
		cursor[0] = char(group >> 16);
		cursor[1] = char(group >> 8);
		cursor[2] = char(group);
		cursor += 3;
	}
	uint32 group = 0;
	int count = 0;
	for (; index < length && text[index] != '='; index++) {
		const uint8 value = kValues[text[index]];
		if (value == kNotBase64)
			return B_BAD_DATA;
		group = (group << 6) | value;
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
		if (text[index] != '=')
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
