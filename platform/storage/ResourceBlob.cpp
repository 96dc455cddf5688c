/*
 * Turns a list of resource entries into one block of bytes and back. Both directions refuse a
 * repeated type and id and a name over the limit, so what the writer accepts the reader takes back
 * unchanged. The reader tests each length against the bytes that remain before using it, and fills
 * the caller's list only at the end.
 */
#include <ResourceBlob.h>

#include <cstring>
#include <set>
#include <utility>

namespace {

constexpr uint8 kMagic[4] = {'N', 'P', 'R', 'S'};
constexpr uint32 kVersion = 1;
constexpr size_t kHeaderSize = 12;
constexpr size_t kEntryHeaderSize = 16;

// Shifting fixes the byte order on any host: 0x01020304 is stored as 04 03 02 01.
void Put(std::vector<uint8>* out, uint32 value)
{
	for (int i = 0; i < 4; i++)
		out->push_back(uint8(value >> (8 * i)));
}

uint32 Get(const uint8* bytes)
{
	return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
}

} // namespace

status_t flatten_resource_blob(const std::vector<resource_entry>& entries, std::vector<uint8>* blob)
{
	if (blob == nullptr)
		return B_BAD_VALUE;
	blob->clear();
	size_t total = kHeaderSize;
	std::set<std::pair<type_code, int32>> seen;
	for (const resource_entry& entry : entries) {
		if (entry.name.size() > B_RESOURCE_NAME_LENGTH || !seen.emplace(entry.type, entry.id).second)
			return B_BAD_VALUE;
		// Bounding each entry first, and the total after each one, keeps the sum from wrapping
		// around.
		if (entry.data.size() > B_RESOURCE_BLOB_MAX_SIZE)
			return B_BAD_VALUE;
		total += kEntryHeaderSize + entry.name.size() + entry.data.size();
		if (total > B_RESOURCE_BLOB_MAX_SIZE)
			return B_BAD_VALUE;
	}
	// One entry with a 1-byte name and 3 data bytes takes 12 + 16 + 1 + 3 = 32 bytes.
	blob->reserve(total);
	blob->insert(blob->end(), kMagic, kMagic + 4);
	Put(blob, kVersion);
	Put(blob, uint32(entries.size()));
	for (const resource_entry& entry : entries) {
		Put(blob, entry.type);
		Put(blob, uint32(entry.id));
		Put(blob, uint32(entry.name.size()));
		Put(blob, uint32(entry.data.size()));
		blob->insert(blob->end(), entry.name.begin(), entry.name.end());
		blob->insert(blob->end(), entry.data.begin(), entry.data.end());
	}
	return B_OK;
}

status_t unflatten_resource_blob(const void* data, size_t size, std::vector<resource_entry>* entries)
{
	if (entries == nullptr)
		return B_BAD_VALUE;
	entries->clear();
	if (data == nullptr && size != 0)
		return B_BAD_VALUE;
	const uint8* bytes = static_cast<const uint8*>(data);
	// Too short for a header: a matching magic marks a cut-off blob, anything else a foreign one.
	if (size < kHeaderSize)
		return size >= 4 && std::memcmp(bytes, kMagic, 4) == 0 ? B_BAD_DATA : B_BAD_TYPE;
	if (std::memcmp(bytes, kMagic, 4) != 0 || Get(bytes + 4) != kVersion)
		return B_BAD_TYPE;
	const uint32 count = Get(bytes + 8);
	// Every entry takes at least its header, so a count the blob cannot hold is refused before
	// anything is reserved for it.
	if (count > (size - kHeaderSize) / kEntryHeaderSize)
		return B_BAD_DATA;

	std::vector<resource_entry> result;
	result.reserve(count);
	std::set<std::pair<type_code, int32>> seen;
	size_t at = kHeaderSize;
	for (uint32 i = 0; i < count; i++) {
		if (size - at < kEntryHeaderSize)
			return B_BAD_DATA;
		resource_entry entry;
		entry.type = Get(bytes + at);
		entry.id = int32(Get(bytes + at + 4));
		const size_t nameLength = Get(bytes + at + 8);
		const size_t dataLength = Get(bytes + at + 12);
		at += kEntryHeaderSize;
		// The order matters: once the name fits, the subtraction cannot wrap. With 10 bytes left
		// and a 4-byte name, 7 data bytes are refused since 6 remain.
		if (nameLength > B_RESOURCE_NAME_LENGTH || nameLength > size - at ||
		    dataLength > size - at - nameLength)
			return B_BAD_DATA;
		if (!seen.emplace(entry.type, entry.id).second)
			return B_BAD_DATA;
		entry.name.assign(reinterpret_cast<const char*>(bytes + at), nameLength);
		at += nameLength;
		entry.data.assign(bytes + at, bytes + at + dataLength);
		at += dataLength;
		result.push_back(std::move(entry));
	}
	if (at != size)
		return B_BAD_DATA;
	*entries = std::move(result);
	return B_OK;
}
