#include "IniFile.h"

#include "IniMemory.h"

#include <algorithm>
#include <array>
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
		for (size_t i = 0; i < full; i++)
			EncodeBlockToString(bytes + 3 * i, text + 8 + 4 * i);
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
	for (size_t i = 0; i < full; i++)
		DecodeBlockToBuffer(body + 4 * i, out + 3 * i);
	if (count % 3 != 0) {
		// The last group may carry bytes the buffer has no room for.
		uint8_t scratch[3];
		DecodeBlockToBuffer(body + 4 * full, scratch);
		std::memcpy(out + 3 * full, scratch, count % 3);
	}
	return count;
}
