/*
 * Encodes RGBA pixels as PNG bytes and decodes such files again, leaving deflate and CRC to zlib.
 * Encoding appends signature, header, one data chunk and end chunk to a vector; an empty vector
 * means failure, so nothing is opened for writing until the picture is complete. Reading joins the
 * compressed chunks, inflates them at once and undoes the row filters from the top down, because a
 * row can depend on the one above.
 */
#include "PngFile.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		out.push_back(uint8_t(value >> shift));
}

uint32_t GetBigEndian(const uint8_t* bytes)
{
	return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
	PutBigEndian(out, uint32_t(data.size()));
	// The CRC covers type and data but not the length, so its start is marked after the length.
	size_t start = out.size();
	out.insert(out.end(), type, type + 4);
	out.insert(out.end(), data.begin(), data.end());
	uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
	PutBigEndian(out, uint32_t(crc));
}

} // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba)
{
	if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
		return {};
	std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));

	std::vector<uint8_t> header;
	PutBigEndian(header, uint32_t(width));
	PutBigEndian(header, uint32_t(height));
	// 8 bits a sample, colour with alpha, deflate, adaptive filtering, no interlace.
	header.insert(header.end(), {8, 6, 0, 0, 0});
	PutChunk(out, "IHDR", header);

	// Every row with filter 0: the pictures are small, and a plain encoding is easy to check.
	size_t rowBytes = size_t(width) * 4;
	std::vector<uint8_t> raw;
	raw.reserve((rowBytes + 1) * size_t(height));
	for (int y = 0; y < height; y++) {
		raw.push_back(0);
		raw.insert(raw.end(), rgba.begin() + long(rowBytes * size_t(y)),
		           rgba.begin() + long(rowBytes * size_t(y + 1)));
	}
	// packedSize goes in as the room available, enough for the worst case, and comes back as the
	// bytes used.
	uLongf packedSize = compressBound(uLong(raw.size()));
	std::vector<uint8_t> packed(packedSize);
	if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
		return {};
	packed.resize(packedSize);
	PutChunk(out, "IDAT", packed);
	PutChunk(out, "IEND", {});
	return out;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
	std::vector<uint8_t> bytes = EncodePng(width, height, rgba);
	if (bytes.empty())
		return false;
	std::FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	// Closing flushes buffered bytes and can fail too. fclose stands first so that it runs even
	// after a short write.
	whole = std::fclose(file) == 0 && whole;
	if (!whole)
		std::remove(path.c_str());
	return whole;
}

bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgba)
{
	std::ifstream in(path, std::ios::binary);
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
		return false;
	size_t at = 8;
	int channels = 0;
	std::vector<uint8_t> packed;
	while (at + 12 <= bytes.size()) {
		uint32_t length = GetBigEndian(&bytes[at]);
		// The loop condition guarantees the 12 bytes of length, type and CRC, so the subtraction
		// cannot wrap.
		if (length > bytes.size() - at - 12)
			return false;
		const char* type = reinterpret_cast<const char*>(&bytes[at + 4]);
		const uint8_t* data = &bytes[at + 8];
		if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
			*width = int(GetBigEndian(data));
			*height = int(GetBigEndian(data + 4));
			// A size above INT_MAX turns negative in the cast and is refused here. The limit of
			// 16384 a side holds the inflated rows to about 1 GiB.
			if (data[8] != 8 || (data[9] != 6 && data[9] != 2) || data[12] != 0 || *width <= 0 ||
			    *height <= 0 || *width > 16384 || *height > 16384)
				return false;
			channels = data[9] == 6 ? 4 : 3;
		} else if (std::memcmp(type, "IDAT", 4) == 0) {
			packed.insert(packed.end(), data, data + length);
		} else if (std::memcmp(type, "IEND", 4) == 0) {
			break;
		}
		at += 12 + length;
	}
	if (channels == 0)
		return false;
	size_t rowBytes = size_t(*width) * size_t(channels);
	std::vector<uint8_t> raw((rowBytes + 1) * size_t(*height));
	uLongf rawSize = uLongf(raw.size());
	// Too much data makes uncompress fail and too little shows in rawSize, so every row below is
	// complete.
	if (uncompress(raw.data(), &rawSize, packed.data(), uLong(packed.size())) != Z_OK ||
	    rawSize != raw.size())
		return false;

	std::vector<uint8_t> previous(rowBytes, 0);
	rgba->assign(size_t(*width) * size_t(*height) * 4, 0);
	for (int y = 0; y < *height; y++) {
		uint8_t filter = raw[size_t(y) * (rowBytes + 1)];
		uint8_t* row = &raw[size_t(y) * (rowBytes + 1) + 1];
		for (size_t i = 0; i < rowBytes; i++) {
			// Left is the same sample of the pixel before, already restored because the row is
			// decoded in place; outside the picture it counts as 0.
			int left = i >= size_t(channels) ? row[i - size_t(channels)] : 0;
			int up = previous[i];
			int upLeft = i >= size_t(channels) ? previous[i - size_t(channels)] : 0;
			int predicted = 0;
			switch (filter) {
			case 0:
				break;
			case 1:
				predicted = left;
				break;
			case 2:
				predicted = up;
				break;
			case 3:
				predicted = (left + up) / 2;
				break;
			case 4: {
				// Takes the neighbour nearest to left + up - upLeft, ties going to left, then up.
				// With 10, 20 and 12, p is 18, the distances are 8, 2 and 6, and up wins.
				int p = left + up - upLeft;
				int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
				predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
				break;
			}
			default:
				return false;
			}
			// The sum wraps modulo 256, as the filters require: 250 + 10 gives 4.
			row[i] = uint8_t(row[i] + predicted);
		}
		for (int x = 0; x < *width; x++) {
			uint8_t* pixel = &(*rgba)[(size_t(y) * size_t(*width) + size_t(x)) * 4];
			std::memcpy(pixel, row + size_t(x) * size_t(channels), size_t(channels));
			if (channels == 3)
				pixel[3] = 255;
		}
		previous.assign(row, row + rowBytes);
	}
	return true;
}
