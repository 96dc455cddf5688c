#include "BIniFile.h"

#include "IniFaults.h"

#include <DataIO.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

struct FreeDeleter {
	void operator()(void* block) const { free(block); }
};

using Buffer = std::unique_ptr<void, FreeDeleter>;

// The engine's test build can make any of its allocations fail; these two count among them.
void* AllocateBuffer(size_t size)
{
	return IniFaults::Fail(IniFaults::Point::Allocation) ? nullptr : malloc(size > 0 ? size : 1);
}

BMessage* NewMessage()
{
	return IniFaults::Fail(IniFaults::Point::Allocation) ? nullptr : new (std::nothrow) BMessage;
}

// The key's decoded bytes, released with the holder, also when an exception passes.
struct StoredBytes {
	StoredBytes(const IniFile& file, const char* section, const char* key)
	{
		void* data = nullptr;
		size = file.ReadData(section, key, &data);
		buffer.reset(data);
	}

	Buffer buffer;
	uint32_t size = 0;
};

// True when `into` now holds the stored message whole.
bool Unflatten(const StoredBytes& bytes, BMessage& into)
{
	BMemoryIO stream(static_cast<const void*>(bytes.buffer.get()), bytes.size);
	return into.Unflatten(&stream) == B_OK;
}

} // namespace

bool BIniFile::WriteMessage(const char* section, const char* key, const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	// A data-block text counts its bytes in 32 bits: a larger message cannot be kept.
	if (size < 0 || static_cast<uint64_t>(size) > UINT32_MAX)
		return false;
	Buffer buffer(AllocateBuffer(static_cast<size_t>(size)));
	if (buffer == nullptr)
		throw EInsufficientMemory();
	if (message.Flatten(static_cast<char*>(buffer.get()), size) != B_OK)
		return false;
	WriteData(section, key, buffer.get(), static_cast<uint32_t>(size));
	return true;
}

BMessage& BIniFile::ReadMessage(const char* section, const char* key, BMessage& message,
                                const BMessage& defaultMessage) const
{
	BMessage stored;
	StoredBytes bytes(*this, section, key);
	if (Unflatten(bytes, stored))
		message = stored;
	else if (&message != &defaultMessage)
		message = defaultMessage;
	return message;
}

BMessage& BIniFile::ReadMessage(const char* section, const char* key, BMessage& message) const
{
	return ReadMessage(section, key, message, message);
}

BMessage* BIniFile::ReadMessage(const char* section, const char* key, const BMessage* defaultMessage) const
{
	StoredBytes bytes(*this, section, key);
	std::unique_ptr<BMessage> result(NewMessage());
	if (result == nullptr)
		throw EInsufficientMemory();
	if (Unflatten(bytes, *result))
		return result.release();
	if (defaultMessage == nullptr)
		return nullptr;
	*result = *defaultMessage;
	return result.release();
}
