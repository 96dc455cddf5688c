#include "IniFile.h"

#include "IniMemory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

using IniMemory::AllocateBlock;
using IniMemory::DuplicateText;
using IniMemory::NewText;
using IniMemory::OutOfMemory;
using IniMemory::TextPtr;

constexpr char kBlockAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";

// Characters outside the alphabet decode as 63, like "_".
constexpr std::array<uint8_t, 256> kBlockValues = [] {
	std::array<uint8_t, 256> values{};
	values.fill(63);
	for (uint8_t i = 0; i < 64; i++)
		values[static_cast<unsigned char>(kBlockAlphabet[i])] = i;
	return values;
}();

uint8_t BlockValue(char c)
{
	return kBlockValues[static_cast<unsigned char>(c)];
}

// The two characters of every 12 bits: half a group in one look-up.
constexpr std::array<std::array<char, 2>, 4096> kBlockPairs = [] {
	std::array<std::array<char, 2>, 4096> pairs{};
	for (unsigned i = 0; i < 4096; i++)
		pairs[i] = {kBlockAlphabet[i >> 6], kBlockAlphabet[i & 0x3f]};
	return pairs;
}();

// A character's six bits already shifted to their place in a group of 24, one table per place,
// so that a group is four look-ups joined.
constexpr std::array<uint32_t, 256> PlacedBlockValues(int shift)
{
	std::array<uint32_t, 256> placed{};
	for (unsigned c = 0; c < 256; c++)
		placed[c] = static_cast<uint32_t>(kBlockValues[c]) << shift;
	return placed;
}
constexpr std::array<uint32_t, 256> kPlaced0 = PlacedBlockValues(18);
constexpr std::array<uint32_t, 256> kPlaced1 = PlacedBlockValues(12);
constexpr std::array<uint32_t, 256> kPlaced2 = PlacedBlockValues(6);
constexpr std::array<uint32_t, 256> kPlaced3 = PlacedBlockValues(0);

// Eight bytes at from, the first one most significant.
uint64_t LoadBigEndian(const uint8_t* from)
{
	uint64_t bits;
	std::memcpy(&bits, from, sizeof bits);
	if constexpr (std::endian::native == std::endian::little)
		bits = __builtin_bswap64(bits);
	return bits;
}

// The top 48 bits of bits to six bytes at to, the most significant first; the two bytes after
// them are overwritten as well.
void StoreBigEndian(uint64_t bits, uint8_t* to)
{
	if constexpr (std::endian::native == std::endian::little)
		bits = __builtin_bswap64(bits);
	std::memcpy(to, &bits, sizeof bits);
}

// 24 bits to a group of four characters.
void PutGroup(uint32_t bits, char* text)
{
	std::memcpy(text, kBlockPairs[bits >> 12].data(), 2);
	std::memcpy(text + 2, kBlockPairs[bits & 0xfff].data(), 2);
}

// The data body's whole blocks of three bytes, each to a group of four characters; the same
// groups as EncodeBlockToString. Four blocks at a time come from two reads of eight bytes, as
// long as those stay within the blocks.
void EncodeBlocks(const uint8_t* bytes, size_t blocks, char* text)
{
	size_t i = 0;
	for (; i + 6 <= blocks; i += 4, bytes += 12, text += 16) {
		const uint64_t first = LoadBigEndian(bytes);
		const uint64_t second = LoadBigEndian(bytes + 6);
		PutGroup(static_cast<uint32_t>(first >> 40), text);
		PutGroup(static_cast<uint32_t>(first >> 16) & 0xffffff, text + 4);
		PutGroup(static_cast<uint32_t>(second >> 40), text + 8);
		PutGroup(static_cast<uint32_t>(second >> 16) & 0xffffff, text + 12);
	}
	for (; i < blocks; i++, bytes += 3, text += 4)
		PutGroup((static_cast<uint32_t>(bytes[0]) << 16) | (static_cast<uint32_t>(bytes[1]) << 8) | bytes[2],
		         text);
}

uint32_t GroupBits(const unsigned char* in)
{
	return kPlaced0[in[0]] | kPlaced1[in[1]] | kPlaced2[in[2]] | kPlaced3[in[3]];
}

// Whole groups of four characters, each to a block of three bytes, as DecodeBlockToBuffer. Two
// groups at a time go out in one write of eight bytes while a further group follows, whose bytes
// then replace the two written beyond.
void DecodeGroups(const char* text, size_t groups, uint8_t* bytes)
{
	const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
	size_t i = 0;
	for (; i + 3 <= groups; i += 2, in += 8, bytes += 6)
		StoreBigEndian((static_cast<uint64_t>(GroupBits(in)) << 40) |
		                       (static_cast<uint64_t>(GroupBits(in + 4)) << 16),
		               bytes);
	for (; i < groups; i++, in += 4, bytes += 3) {
		const uint32_t bits = GroupBits(in);
		bytes[0] = static_cast<uint8_t>(bits >> 16);
		bytes[1] = static_cast<uint8_t>(bits >> 8);
		bytes[2] = static_cast<uint8_t>(bits);
	}
}

} // namespace

char* IniFile::ReadString(const char* section, const char* key, const char* defaultText) const
{
	const IniNode* node = FindKey(section, key);
	const char* text = node != nullptr && node->str != nullptr ? node->str : defaultText;
	return text != nullptr ? DuplicateText(text) : nullptr;
}

char* IniFile::ReadString(const char* section, const char* key, char* buffer, uint32_t size,
                          const char* defaultText) const
{
	const IniNode* node = FindKey(section, key);
	const char* text = node != nullptr && node->str != nullptr ? node->str : defaultText;
	if (text == nullptr)
		return nullptr;
	if (size == 0)
		return buffer;
	const size_t length = std::min<size_t>(std::strlen(text), size);
	std::memcpy(buffer, text, length);
	std::memset(buffer + length, 0, size - length);
	return buffer;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t defaultValue) const
{
	char rendered[16];
	std::snprintf(rendered, sizeof rendered, "%d", static_cast<int>(defaultValue));
	TextPtr text(ReadString(section, key, rendered));
	int value;
	return std::sscanf(text.get(), "%d", &value) == 1 ? value : defaultValue;
}

float IniFile::ReadFloat(const char* section, const char* key, float defaultValue) const
{
	char rendered[64];
	std::snprintf(rendered, sizeof rendered, "%f", static_cast<double>(defaultValue));
	TextPtr text(ReadString(section, key, rendered));
	float value;
	return std::sscanf(text.get(), "%f", &value) == 1 ? value : defaultValue;
}

bool IniFile::ReadBool(const char* section, const char* key, bool defaultValue) const
{
	TextPtr text(ReadString(section, key, defaultValue ? "1" : "0"));
	int value;
	return std::sscanf(text.get(), "%d", &value) == 1 ? value != 0 : defaultValue;
}

uint32_t IniFile::ReadData(const char* section, const char* key, void** data) const
{
	*data = nullptr;
	const IniNode* node = FindKey(section, key);
	if (node == nullptr || node->str == nullptr)
		return 0;
	const uint32_t length = static_cast<uint32_t>(std::min<size_t>(std::strlen(node->str), UINT32_MAX));
	const uint32_t size = 3 * (length / 4);
	if (size == 0)
		return 0;
	void* buffer = AllocateBlock(size);
	if (buffer == nullptr)
		OutOfMemory();
	*data = buffer;
	return DecodeData(node->str, length, buffer, size);
}

uint32_t IniFile::ReadData(const char* section, const char* key, void* buffer, uint32_t size) const
{
	const IniNode* node = FindKey(section, key);
	if (node == nullptr || node->str == nullptr)
		return 0;
	const uint32_t length = static_cast<uint32_t>(std::min<size_t>(std::strlen(node->str), UINT32_MAX));
	return DecodeData(node->str, length, buffer, size);
}

void IniFile::WriteString(const char* section, const char* key, const char* text)
{
	IniNode* node = FindCreateKey(FindCreateSection(section), key);
	node->CopyStr(&node->str, text);
}

void IniFile::WriteInt(const char* section, const char* key, int32_t value)
{
	char text[16];
	std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
	WriteString(section, key, text);
}

void IniFile::WriteFloat(const char* section, const char* key, float value)
{
	// The most negative finite float takes 47 characters.
	char text[64];
	std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
	WriteString(section, key, text);
}

void IniFile::WriteBool(const char* section, const char* key, bool value)
{
	WriteInt(section, key, value ? 1 : 0);
}

void IniFile::WriteData(const char* section, const char* key, const void* data, uint32_t size)
{
	IniNode* node = FindCreateKey(FindCreateSection(section), key);
	const size_t full = size / 3;
	const size_t leftover = size % 3;
	const size_t length = 8 + 4 * (full + (leftover != 0 ? 1 : 0));
	char* text = NewText(length);

	const uint8_t header[6] = {static_cast<uint8_t>(size),
	                           static_cast<uint8_t>(size >> 8),
	                           static_cast<uint8_t>(size >> 16),
	                           static_cast<uint8_t>(size >> 24),
	                           0,
	                           0};
	EncodeBlockToString(header, text);
	EncodeBlockToString(header + 3, text + 4);
	if (size != 0) {
		const uint8_t* bytes = static_cast<const uint8_t*>(data);
		EncodeBlocks(bytes, full, text + 8);
		if (leftover != 0) {
			// Never read past the caller's bytes.
			uint8_t scratch[3] = {0, 0, 0};
			std::memcpy(scratch, bytes + 3 * full, leftover);
			EncodeBlockToString(scratch, text + 8 + 4 * full);
		}
	}
	text[length] = '\0';
	node->DeleteStr(node->str);
	node->str = text;
}

void IniFile::EncodeBlockToString(const uint8_t* block, char* text)
{
	text[0] = kBlockAlphabet[block[0] >> 2];
	text[1] = kBlockAlphabet[((block[0] & 0x03) << 4) | (block[1] >> 4)];
	text[2] = kBlockAlphabet[((block[1] & 0x0f) << 2) | (block[2] >> 6)];
	text[3] = kBlockAlphabet[block[2] & 0x3f];
}

void IniFile::DecodeBlockToBuffer(const char* text, uint8_t* block) const
{
	const unsigned s0 = BlockValue(text[0]);
	const unsigned s1 = BlockValue(text[1]);
	const unsigned s2 = BlockValue(text[2]);
	const unsigned s3 = BlockValue(text[3]);
	block[0] = static_cast<uint8_t>((s0 << 2) | (s1 >> 4));
	block[1] = static_cast<uint8_t>((s1 << 4) | (s2 >> 2));
	block[2] = static_cast<uint8_t>((s2 << 6) | s3);
}

uint32_t IniFile::DecodeData(const char* text, uint32_t length, void* buffer, uint32_t bufferSize) const
{
	const uint32_t groups = length / 4;
	if (groups < 2)
		return 0;
	uint8_t header[6];
	DecodeBlockToBuffer(text, header);
	DecodeBlockToBuffer(text + 4, header + 3);
	const uint32_t stored = static_cast<uint32_t>(header[0]) | (static_cast<uint32_t>(header[1]) << 8) |
	                        (static_cast<uint32_t>(header[2]) << 16) |
	                        (static_cast<uint32_t>(header[3]) << 24);
	const uint32_t count = std::min({stored, 3 * (groups - 2), bufferSize});

	uint8_t* out = static_cast<uint8_t*>(buffer);
	const char* body = text + 8;
	const size_t full = count / 3;
	DecodeGroups(body, full, out);
	if (count % 3 != 0) {
		// The last group may carry bytes the buffer has no room for.
		uint8_t scratch[3];
		DecodeBlockToBuffer(body + 4 * full, scratch);
		std::memcpy(out + 3 * full, scratch, count % 3);
	}
	return count;
}
