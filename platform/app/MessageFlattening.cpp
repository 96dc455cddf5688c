// The flattened form of a message; the layout is described in Message.h. Unflattening reads
// bytes from files and sockets: every count and size is checked against the bytes that are
// left before anything is read or allocated for it.
#include <Message.h>

#include <DataIO.h>
#include <MessageField.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace BPrivate {

namespace {

constexpr char kMagic[4] = {'N', 'P', 'M', 'F'};
constexpr uint16 kVersion = 1;
constexpr uint8 kLayoutOwnSizes = 0;
constexpr uint8 kLayoutFixed = 1;

// `size` is the exact length a number must have, and 0 where the table sets none. `elementSize` is
// the unit for byte swapping: a B_RECT_TYPE value is 16 bytes in elements of 4, so four elements
// are reversed one by one and their order stays.
constexpr TypeInfo kTypes[] = {
        {B_BOOL_TYPE, ValueKind::kNumber, 1, 1},        {B_CHAR_TYPE, ValueKind::kNumber, 1, 1},
        {B_INT8_TYPE, ValueKind::kNumber, 1, 1},        {B_UINT8_TYPE, ValueKind::kNumber, 1, 1},
        {B_INT16_TYPE, ValueKind::kNumber, 2, 2},       {B_UINT16_TYPE, ValueKind::kNumber, 2, 2},
        {B_INT32_TYPE, ValueKind::kNumber, 4, 4},       {B_UINT32_TYPE, ValueKind::kNumber, 4, 4},
        {B_FLOAT_TYPE, ValueKind::kNumber, 4, 4},       {B_INT64_TYPE, ValueKind::kNumber, 8, 8},
        {B_UINT64_TYPE, ValueKind::kNumber, 8, 8},      {B_DOUBLE_TYPE, ValueKind::kNumber, 8, 8},
        {B_POINTER_TYPE, ValueKind::kNumber, 8, 8},     {B_POINT_TYPE, ValueKind::kNumber, 8, 4},
        {B_RECT_TYPE, ValueKind::kNumber, 16, 4},       {B_RGB_COLOR_TYPE, ValueKind::kNumber, 4, 1},
        {B_STRING_TYPE, ValueKind::kString, 0, 1},      {B_MIME_STRING_TYPE, ValueKind::kString, 0, 1},
        {B_MESSAGE_TYPE, ValueKind::kMessage, 0, 1},    {B_RAW_TYPE, ValueKind::kOpaque, 0, 1},
        {B_REF_TYPE, ValueKind::kOpaque, 0, 1},         {B_MESSENGER_TYPE, ValueKind::kOpaque, 0, 1},
        {B_VECTOR_ICON_TYPE, ValueKind::kOpaque, 0, 1}, {B_COLOR_8_BIT_TYPE, ValueKind::kOpaque, 0, 1},
};

// The bytes go through unsigned char because a signed char of 0x80 or more would spread its sign
// over the higher bytes. Shifting them together works at any alignment and on any host: 01 02 00
// 00 gives 0x0201, or 513.
uint32 ReadLE32(const char* p)
{
	const auto* b = reinterpret_cast<const unsigned char*>(p);
	return static_cast<uint32>(b[0]) | static_cast<uint32>(b[1]) << 8 | static_cast<uint32>(b[2]) << 16 |
	       static_cast<uint32>(b[3]) << 24;
}

uint16 ReadLE16(const char* p)
{
	const auto* b = reinterpret_cast<const unsigned char*>(p);
	return static_cast<uint16>(b[0] | b[1] << 8);
}

// Numbers are kept in host order and travel little-endian; only a big-endian host swaps.
void SwapElements(char* bytes, size_t size, size_t elementSize)
{
	if constexpr (std::endian::native == std::endian::little) {
		(void)bytes;
		(void)size;
		(void)elementSize;
	} else {
		if (elementSize <= 1)
			return;
		for (size_t at = 0; at + elementSize <= size; at += elementSize)
			std::reverse(bytes + at, bytes + at + elementSize);
	}
}

// A cursor over borrowed bytes. `fAt` never passes `fSize`, so Left() can't wrap below zero, and a
// Take that fails moves nothing and leaves `*out` unset.
class Reader {
public:
	Reader(const char* data, size_t size) : fData(data), fSize(size) {}

	size_t Left() const { return fSize - fAt; }
	bool Take(size_t count, const char** out)
	{
		// Compared with the remainder rather than added to `fAt`, since a huge count could wrap
		// the sum and pass.
		if (count > Left())
			return false;
		*out = fData + fAt;
		fAt += count;
		return true;
	}
	bool U8(uint8* value)
	{
		const char* p;
		if (!Take(1, &p))
			return false;
		*value = static_cast<uint8>(*p);
		return true;
	}
	bool U32(uint32* value)
	{
		const char* p;
		if (!Take(4, &p))
			return false;
		*value = ReadLE32(p);
		return true;
	}

private:
	const char* fData;
	size_t fSize;
	size_t fAt = 0;
};

// Appends without checking for room: the caller must provide a buffer as large as FlattenedSize()
// says.
class Writer {
public:
	explicit Writer(char* out) : fOut(out) {}

	void Bytes(const void* data, size_t size)
	{
		if (size > 0)
			std::memcpy(fOut + fAt, data, size);
		fAt += size;
	}
	void U8(uint8 value) { fOut[fAt++] = static_cast<char>(value); }
	void U16(uint16 value)
	{
		U8(static_cast<uint8>(value));
		U8(static_cast<uint8>(value >> 8));
	}
	void U32(uint32 value)
	{
		// Lowest byte first, so 0x00000114 goes out as 14 01 00 00.
		for (int shift = 0; shift < 32; shift += 8)
			U8(static_cast<uint8>(value >> shift));
	}
	void Value(const std::string& value, size_t elementSize)
	{
		char* start = fOut + fAt;
		Bytes(value.data(), value.size());
		// Swaps the copy in the output, so the field itself stays in host order.
		SwapElements(start, value.size(), elementSize);
	}
	size_t Written() const { return fAt; }

private:
	char* fOut;
	size_t fAt = 0;
};

// Numbers must use the fixed layout, strings and messages the one with own sizes. That is why
// Parse needs no CheckValue call in its fixed branch: only numbers, whose size it compares itself,
// and opaque bytes get there.
bool LayoutSuits(const TypeInfo& info, uint8 layout)
{
	switch (info.kind) {
	case ValueKind::kNumber:
		return layout == kLayoutFixed;
	case ValueKind::kString:
	case ValueKind::kMessage:
		return layout == kLayoutOwnSizes;
	case ValueKind::kOpaque:
		return layout == kLayoutFixed || layout == kLayoutOwnSizes;
	}
	return false;
}

} // namespace

const TypeInfo* FindTypeInfo(type_code type)
{
	for (const TypeInfo& info : kTypes) {
		if (info.type == type)
			return &info;
	}
	return nullptr;
}

status_t CheckValue(const TypeInfo& info, const char* data, size_t size, int depth)
{
	switch (info.kind) {
	case ValueKind::kNumber:
		return size == info.size ? B_OK : B_BAD_DATA;
	case ValueKind::kString:
		// The test for zero comes first because `size - 1` would wrap. "ab" arrives as 3 bytes:
		// the last is NUL and the two before it are not. A lone NUL is a valid empty string.
		if (size == 0 || data[size - 1] != '\0' || std::memchr(data, '\0', size - 1) != nullptr)
			return B_BAD_DATA;
		return B_OK;
	case ValueKind::kMessage:
		// A nested message is parsed without a target, so it is checked but not stored. Its errors
		// all become B_BAD_DATA, as B_NOT_A_MESSAGE from here would seem to speak of the outer
		// message.
		return ParseFlattened(data, size, depth + 1, nullptr) == B_OK ? B_OK : B_BAD_DATA;
	case ValueKind::kOpaque:
		return B_OK;
	}
	return B_BAD_DATA;
}

// Fields are collected in `built` and swapped into the target only after the last check, so that
// an early return can't leave it half changed.
status_t Flattening::Parse(const char* data, size_t size, int depth, BMessage* into)
{
	// Bounds the recursion through CheckValue: the outermost message has depth 0, depth 64 still
	// passes and 65 is refused.
	if (depth > kMaxNesting)
		return B_BAD_DATA;
	if (data == nullptr)
		return B_BAD_VALUE;
	// Comes before the length check so that a short buffer with foreign bytes is still reported as
	// no message; with fewer than four bytes it can't be told, and the result is B_BAD_DATA.
	if (size >= sizeof(kMagic) && std::memcmp(data, kMagic, sizeof(kMagic)) != 0)
		return B_NOT_A_MESSAGE;
	if (size < kFlatHeaderSize)
		return B_BAD_DATA;
	if (ReadLE16(data + 4) != kVersion)
		return B_NOT_A_MESSAGE;
	// The stored size must match exactly, so a nested message can claim neither more nor less than
	// the value that holds it.
	if (ReadLE16(data + 6) != 0 || ReadLE32(data + 12) != size)
		return B_BAD_DATA;
	uint32 what = ReadLE32(data + 8);
	uint32 fieldCount = ReadLE32(data + 16);

	Reader reader(data + kFlatHeaderSize, size - kFlatHeaderSize);
	BMessage built(what);
	// The views point into `data`, which stays put during the call, so names need no copies to be
	// compared.
	std::unordered_set<std::string_view> names;
	for (uint32 i = 0; i < fieldCount; i++) {
		uint32 type;
		uint8 layout;
		uint8 nameLength;
		const char* name;
		uint32 count;
		// The order of these reads is the layout of a field header. A count of 0 is refused
		// because FlattenedSize and Flatten take front() of a fixed-size field's values.
		if (!reader.U32(&type) || !reader.U8(&layout) || !reader.U8(&nameLength) || nameLength == 0 ||
		    !reader.Take(nameLength, &name) || !reader.U32(&count) || count == 0) {
			return B_BAD_DATA;
		}
		std::string_view nameText(name, nameLength);
		// insert() reports false for a name already seen, so a name can occur once per message.
		if (nameText.find('\0') != std::string_view::npos || !names.insert(nameText).second)
			return B_BAD_DATA;
		const TypeInfo* info = FindTypeInfo(type);
		if (info == nullptr)
			return B_BAD_TYPE;
		if (!LayoutSuits(*info, layout))
			return B_BAD_DATA;

		// Stays null when only checking. It is used within this pass of the loop only, so a later
		// push_back can't leave it dangling.
		BMessage::Field* field = nullptr;
		if (into != nullptr) {
			built.fFields.push_back(BMessage::Field{std::string(nameText), type, layout == kLayoutFixed, {}});
			field = &built.fFields.back();
		}
		if (layout == kLayoutFixed) {
			uint32 valueSize;
			// Zero must be refused here because the size is the divisor below. With 40 bytes left
			// and values of 16, two fit, so a count of 3 fails.
			if (!reader.U32(&valueSize) || valueSize == 0)
				return B_BAD_DATA;
			if (info->kind == ValueKind::kNumber && valueSize != info->size)
				return B_BAD_DATA;
			// Divide instead of multiplying, so that no product can overflow.
			if (count > reader.Left() / valueSize)
				return B_BAD_DATA;
			for (uint32 j = 0; j < count; j++) {
				const char* value;
				// Can't fail: the division above showed that all `count` values fit.
				reader.Take(valueSize, &value);
				if (field != nullptr) {
					field->values.emplace_back(value, valueSize);
					SwapElements(field->values.back().data(), valueSize, info->elementSize);
				}
			}
		} else {
			// Every value carries at least its four-byte size.
			if (count > reader.Left() / 4)
				return B_BAD_DATA;
			// The test above only limits the number of rounds; each value's own size is still
			// checked by Take. Nothing is swapped, since the types LayoutSuits lets through here
			// have an element size of 1.
			for (uint32 j = 0; j < count; j++) {
				uint32 valueSize;
				const char* value;
				if (!reader.U32(&valueSize) || !reader.Take(valueSize, &value))
					return B_BAD_DATA;
				status_t status = CheckValue(*info, value, valueSize, depth);
				if (status != B_OK)
					return status;
				if (field != nullptr)
					field->values.emplace_back(value, valueSize);
			}
		}
	}
	// Bytes left over mean that the field count and the total size disagree.
	if (reader.Left() != 0)
		return B_BAD_DATA;
	// Only the code and the fields change hands; the target's old fields go away with `built`.
	if (into != nullptr) {
		into->what = built.what;
		into->fFields.swap(built.fFields);
	}
	return B_OK;
}

} // namespace BPrivate

using BPrivate::kFlatHeaderSize;

// Must count exactly what Flatten writes. A B_INT32_TYPE field "id" with two values takes 12 bytes
// of field header, 4 for the value size and 8 for the values; with the message header that makes
// 44.
ssize_t BMessage::FlattenedSize() const
{
	size_t size = kFlatHeaderSize;
	for (const Field& field : fFields) {
		size += 4 + 1 + 1 + field.name.size() + 4;
		if (field.fixedSize) {
			size += 4 + field.values.size() * field.values.front().size();
		} else {
			for (const std::string& value : field.values)
				size += 4 + value.size();
		}
	}
	return static_cast<ssize_t>(size);
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	ssize_t needed = FlattenedSize();
	if (buffer == nullptr || size < needed)
		return B_BAD_VALUE;
	// The header keeps sizes in 32 bits.
	if (static_cast<uint64>(needed) > std::numeric_limits<uint32>::max())
		return B_BAD_VALUE;

	BPrivate::Writer writer(buffer);
	writer.Bytes(BPrivate::kMagic, sizeof(BPrivate::kMagic));
	writer.U16(BPrivate::kVersion);
	writer.U16(0);
	writer.U32(what);
	writer.U32(static_cast<uint32>(needed));
	writer.U32(static_cast<uint32>(fFields.size()));
	for (const Field& field : fFields) {
		const BPrivate::TypeInfo* info = BPrivate::FindTypeInfo(field.type);
		size_t elementSize = info != nullptr ? info->elementSize : 1;
		writer.U32(field.type);
		writer.U8(field.fixedSize ? BPrivate::kLayoutFixed : BPrivate::kLayoutOwnSizes);
		writer.U8(static_cast<uint8>(field.name.size()));
		writer.Bytes(field.name.data(), field.name.size());
		writer.U32(static_cast<uint32>(field.values.size()));
		if (field.fixedSize) {
			writer.U32(static_cast<uint32>(field.values.front().size()));
			for (const std::string& value : field.values)
				writer.Value(value, elementSize);
		} else {
			for (const std::string& value : field.values) {
				writer.U32(static_cast<uint32>(value.size()));
				writer.Value(value, elementSize);
			}
		}
	}
	// Catches a mismatch between FlattenedSize and the writing above.
	return writer.Written() == static_cast<size_t>(needed) ? B_OK : B_ERROR;
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
	// Cleared first, so that every early return reports nothing written.
	if (size != nullptr)
		*size = 0;
	if (stream == nullptr)
		return B_BAD_VALUE;
	ssize_t needed = FlattenedSize();
	std::string flat(static_cast<size_t>(needed), '\0');
	status_t status = Flatten(flat.data(), needed);
	if (status != B_OK)
		return status;
	size_t written = 0;
	status = stream->WriteExactly(flat.data(), flat.size(), &written);
	// Set even when the write failed, so the caller can see how much went out.
	if (size != nullptr)
		*size = static_cast<ssize_t>(written);
	return status;
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size)
{
	// A negative size must stop here, as the cast to size_t would turn it into a huge one.
	if (buffer == nullptr || size < 0)
		return B_BAD_VALUE;
	return BPrivate::ParseFlattened(buffer, static_cast<size_t>(size), 0, this);
}

// The length comes from the header itself, so the buffer must hold the complete message it
// announces.
status_t BMessage::Unflatten(const char* buffer)
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (std::memcmp(buffer, BPrivate::kMagic, sizeof(BPrivate::kMagic)) != 0)
		return B_NOT_A_MESSAGE;
	return Unflatten(buffer, static_cast<ssize_t>(BPrivate::ReadLE32(buffer + 12)));
}

status_t BMessage::Unflatten(BDataIO* stream)
{
	if (stream == nullptr)
		return B_BAD_VALUE;
	std::string flat(kFlatHeaderSize, '\0');
	size_t got = 0;
	if (stream->ReadExactly(flat.data(), kFlatHeaderSize, &got) != B_OK) {
		// The stream ended within the header; the magic can be judged only if its four bytes
		// arrived.
		bool wrongMagic = got >= sizeof(BPrivate::kMagic) &&
		                  std::memcmp(flat.data(), BPrivate::kMagic, sizeof(BPrivate::kMagic)) != 0;
		return wrongMagic ? B_NOT_A_MESSAGE : B_BAD_DATA;
	}
	if (std::memcmp(flat.data(), BPrivate::kMagic, sizeof(BPrivate::kMagic)) != 0 ||
	    BPrivate::ReadLE16(flat.data() + 4) != BPrivate::kVersion) {
		return B_NOT_A_MESSAGE;
	}
	// The total includes the header already read, so a message without fields has 20 and skips the
	// loop.
	size_t total = BPrivate::ReadLE32(flat.data() + 12);
	if (total < kFlatHeaderSize)
		return B_BAD_DATA;
	// Grow with the bytes that really arrive: the announced size is not trusted for allocation.
	constexpr size_t kChunk = 64 * 1024;
	// Reads up to the announced end and no further, so the stream is left right behind the
	// message. A total of 100000 grows from 20 to 65556, then by the last 34444.
	while (flat.size() < total) {
		size_t at = flat.size();
		size_t chunk = std::min(kChunk, total - at);
		flat.resize(at + chunk);
		if (stream->ReadExactly(flat.data() + at, chunk) != B_OK)
			return B_BAD_DATA;
	}
	return BPrivate::ParseFlattened(flat.data(), flat.size(), 0, this);
}
