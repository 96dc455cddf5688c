// Byte streams. BDataIO is the abstract stream that messages flatten into and unflatten from;
// BMemoryIO reads (and, when made writable, writes) a caller's block of memory in place.
#pragma once

#include <SupportDefs.h>

class BDataIO {
public:
	BDataIO() = default;
	virtual ~BDataIO();
	BDataIO(const BDataIO&) = delete;
	BDataIO& operator=(const BDataIO&) = delete;

	// Reads at most `size` bytes; returns the count read (0 at the end) or a negative error.
	virtual ssize_t Read(void* buffer, size_t size);
	// Writes at most `size` bytes; returns the count written or a negative error.
	virtual ssize_t Write(const void* buffer, size_t size);

	// Loop over Read/Write until all `size` bytes have moved. B_OK, or an error when the
	// stream ended (B_BAD_DATA for a read, B_IO_ERROR for a write) or failed first.
	status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = nullptr);
	status_t WriteExactly(const void* buffer, size_t size, size_t* bytesWritten = nullptr);
};

class BPositionIO : public BDataIO {
public:
	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;
	// seekMode is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position or an error.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;
};

// A stream over memory that the caller keeps: it neither copies nor frees the bytes, which must
// outlive the stream. The read-only form refuses every write with B_NOT_ALLOWED.
class BMemoryIO : public BPositionIO {
public:
	BMemoryIO(void* data, size_t length);
	BMemoryIO(const void* data, size_t length);
	~BMemoryIO() override;

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;

private:
	char* fData;
	size_t fLength;
	off_t fPosition = 0;
	bool fReadOnly;
};
