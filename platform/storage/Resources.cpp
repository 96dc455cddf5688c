/*
 * Loads a file's resource section into memory and answers lookups from that copy. The reference
 * overload of SetTo goes to the path one, which opens the file and hands it to the stream one,
 * where the section is found, read and unpacked. Each SetTo drops the old entries first, which
 * ends the life of pointers handed out earlier. Lookups scan the entries in order, and both
 * LoadResource overloads share Bytes for their result.
 */
#include <Resources.h>

#include <DataIO.h>
#include <ElfSection.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads an open descriptor by position; the descriptor is closed with the object.
class FileIO : public BPositionIO {
public:
	explicit FileIO(int fd) : fFd(fd) {}
	~FileIO() override { close(fFd); }

	// A read broken off by a signal is tried again; a short count is passed on, so callers must
	// loop.
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override
	{
		for (;;) {
			ssize_t n = pread(fFd, buffer, size, position);
			if (n >= 0 || errno != EINTR)
				return n < 0 ? ssize_t(B_IO_ERROR) : n;
		}
	}
	ssize_t WriteAt(off_t, const void*, size_t) override { return B_NOT_ALLOWED; }
	off_t Seek(off_t position, uint32 mode) override
	{
		off_t result = lseek(fFd, position, int(mode));
		return result < 0 ? off_t(B_IO_ERROR) : result;
	}
	off_t Position() const override { return lseek(fFd, 0, SEEK_CUR); }

private:
	int fFd;
};

} // namespace

status_t BResources::SetTo(const char* path)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	// A FIFO must not hold us until someone writes to it (see BNode::SetTo).
	int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0) {
		if (errno == EACCES || errno == EPERM)
			return fStatus = B_PERMISSION_DENIED;
		return fStatus = errno == ENOENT || errno == ENOTDIR ? B_ENTRY_NOT_FOUND : B_FILE_ERROR;
	}
	// The descriptor closes on return; the entries are copies and do not need it.
	FileIO file(fd);
	return SetTo(&file);
}

status_t BResources::SetTo(const entry_ref* ref)
{
	if (ref == nullptr || ref->is_empty()) {
		// The path overload is not reached here, so the old entries must go now.
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->path());
}

status_t BResources::SetTo(BPositionIO* file)
{
	Unset();
	if (file == nullptr)
		return fStatus = B_BAD_VALUE;
	off_t offset = 0;
	size_t size = 0;
	status_t status = find_elf_section(file, B_RESOURCE_SECTION_NAME, &offset, &size);
	if (status == B_NAME_NOT_FOUND)
		return fStatus = B_OK;
	if (status != B_OK)
		return fStatus = status;
	// Checked before allocating, so the buffer never exceeds 16 MiB.
	if (size > B_RESOURCE_BLOB_MAX_SIZE)
		return fStatus = B_BAD_DATA;
	std::vector<uint8> blob(size);
	size_t done = 0;
	while (done < size) {
		ssize_t n = file->ReadAt(offset + off_t(done), blob.data() + done, size - done);
		// Zero means the file ended inside the section.
		if (n <= 0)
			return fStatus = n < 0 ? B_IO_ERROR : B_BAD_DATA;
		done += size_t(n);
	}
	// On failure this leaves fEntries empty, so a failed load shows no resources.
	status = unflatten_resource_blob(blob.data(), blob.size(), &fEntries);
	return fStatus = status;
}

void BResources::Unset()
{
	fEntries.clear();
	fStatus = B_NO_INIT;
}

bool BResources::GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
                                 size_t* length) const
{
	if (index < 0 || index >= CountResources())
		return false;
	const resource_entry& entry = fEntries[size_t(index)];
	if (type != nullptr)
		*type = entry.type;
	if (id != nullptr)
		*id = entry.id;
	if (name != nullptr)
		*name = entry.name.c_str();
	if (length != nullptr)
		*length = entry.data.size();
	return true;
}

const resource_entry* BResources::Find(type_code type, int32 id) const
{
	for (const resource_entry& entry : fEntries) {
		if (entry.type == type && entry.id == id)
			return &entry;
	}
	return nullptr;
}

// Unlike a type and id, a type and name may repeat; the first in blob order wins.
const resource_entry* BResources::Find(type_code type, const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (const resource_entry& entry : fEntries) {
		if (entry.type == type && entry.name == name)
			return &entry;
	}
	return nullptr;
}

// Takes what Find gave, null included, so the callers need no check of their own.
const void* BResources::Bytes(const resource_entry* entry, size_t* length)
{
	if (length != nullptr)
		*length = entry != nullptr ? entry->data.size() : 0;
	if (entry == nullptr)
		return nullptr;
	// An empty vector may have no storage at all, but an empty resource still exists.
	static const uint8 kNothing = 0;
	return entry->data.empty() ? &kNothing : entry->data.data();
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* length) const
{
	return Bytes(Find(type, id), length);
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* length) const
{
	return Bytes(Find(type, name), length);
}
