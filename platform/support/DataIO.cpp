#include <DataIO.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

BDataIO::~BDataIO() = default;

ssize_t BDataIO::Read(void*, size_t)
{
	return B_NOT_ALLOWED;
}

ssize_t BDataIO::Write(const void*, size_t)
{
	return B_NOT_ALLOWED;
}

namespace {

// Repeats `step` (a Read or a Write of what is left) until `size` bytes are done. A step that
// fails passes its error on; one that does nothing gives `stalled`. `*done` counts the bytes.
template <typename Step> status_t Exactly(size_t size, size_t* done, status_t stalled, Step step)
{
	size_t count = 0;
	status_t status = B_OK;
	while (count < size) {
		ssize_t n = step(count, size - count);
		if (n < 0) {
			status = static_cast<status_t>(n);
			break;
		}
		if (n == 0) {
			status = stalled;
			break;
		}
		count += static_cast<size_t>(n);
	}
	if (done != nullptr)
		*done = count;
	return status;
}

// How many of `size` bytes at `position` lie inside a block of `length` bytes: B_BAD_VALUE before
// its start, 0 at or past its end.
ssize_t Reach(off_t position, size_t size, size_t length)
{
	if (position < 0)
		return B_BAD_VALUE;
	if (static_cast<size_t>(position) >= length)
		return 0;
	return static_cast<ssize_t>(std::min(size, length - static_cast<size_t>(position)));
}

} // namespace

status_t BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead)
{
	// The data ended before the caller's count.
	return Exactly(size, bytesRead, B_BAD_DATA, [&](size_t offset, size_t left) {
		return Read(static_cast<char*>(buffer) + offset, left);
	});
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size, size_t* bytesWritten)
{
	return Exactly(size, bytesWritten, B_IO_ERROR, [&](size_t offset, size_t left) {
		return Write(static_cast<const char*>(buffer) + offset, left);
	});
}

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t n = ReadAt(position, buffer, size);
	if (n > 0)
		Seek(position + n, SEEK_SET);
	return n;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t n = WriteAt(position, buffer, size);
	if (n > 0)
		Seek(position + n, SEEK_SET);
	return n;
}

BMemoryIO::BMemoryIO(void* data, size_t length)
    : fData(static_cast<char*>(data)), fLength(length), fReadOnly(false)
{
}

// The platform's read-only stream keeps a const block; we never write through the pointer.
BMemoryIO::BMemoryIO(const void* data, size_t length)
    : fData(const_cast<char*>(static_cast<const char*>(data))), fLength(length), fReadOnly(true)
{
}

BMemoryIO::~BMemoryIO() = default;

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	ssize_t n = Reach(position, size, fLength);
	if (n > 0)
		std::memcpy(buffer, fData + position, static_cast<size_t>(n));
	return n;
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	ssize_t n = Reach(position, size, fLength);
	if (n > 0)
		std::memcpy(fData + position, buffer, static_cast<size_t>(n));
	return n;
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	off_t base = 0;
	switch (seekMode) {
	case SEEK_SET:
		base = 0;
		break;
	case SEEK_CUR:
		base = fPosition;
		break;
	case SEEK_END:
		base = static_cast<off_t>(fLength);
		break;
	default:
		return B_BAD_VALUE;
	}
	if (base + position < 0)
		return B_BAD_VALUE;
	fPosition = base + position;
	return fPosition;
}

off_t BMemoryIO::Position() const
{
	return fPosition;
}
