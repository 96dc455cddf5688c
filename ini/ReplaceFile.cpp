#include "ReplaceFile.h"

#include "IniFaults.h"
#include "IniMemory.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using IniFaults::Fail;
using IniFaults::Point;
using IniMemory::DuplicateText;
using IniMemory::NewText;
using IniMemory::TextPtr;

using Writer = std::function<bool(FILE*)>;

// The settings hold credentials: their file is for its owner's eyes only.
constexpr mode_t kOwnerOnlyMode = 0600;

struct CloseFile {
	void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, CloseFile>;

// Writes the text, flushes it, syncs a regular file to disk and closes the stream in every
// case; true only when every step succeeded.
bool WriteAndClose(const Writer& write, FILE* stream)
{
	// A settings file goes out in one write, and a large one in few: the stream's own buffer
	// would cost a system call for every 4 KiB. It outlives the stream, which closes first.
	char buffer[65536];
	FilePtr file(stream);
	std::setvbuf(file.get(), buffer, _IOFBF, sizeof buffer);
	if (!write(file.get()))
		return false;
	if (Fail(Point::Output) || std::fflush(file.get()) != 0)
		return false;
	struct stat info;
	const int fd = fileno(file.get());
	if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (Fail(Point::Output) || fsync(fd) != 0))
		return false;
	const bool injected = Fail(Point::Output);
	return std::fclose(file.release()) == 0 && !injected;
}

// The part of path up to and including its last "/", or the empty text.
size_t DirectoryLength(const char* path)
{
	const char* slash = std::strrchr(path, '/');
	return slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
}

// The file that a store at path replaces: symbolic links are followed, so that a link stays a
// link and the file it names is replaced. A loop of links ends after a bounded number of hops.
TextPtr ResolveLinks(const char* path)
{
	TextPtr current(DuplicateText(path));
	for (int hop = 0; hop < 40; hop++) {
		struct stat info;
		if (lstat(current.get(), &info) != 0 || !S_ISLNK(info.st_mode))
			break;
		size_t size = info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 256;
		TextPtr target;
		ssize_t length;
		for (;;) {
			target.reset(NewText(size));
			length = readlink(current.get(), target.get(), size);
			if (length < 0 || static_cast<size_t>(length) < size)
				break;
			size *= 2;
		}
		if (length < 0)
			break;
		target.get()[length] = '\0';
		if (target.get()[0] == '/') {
			current = std::move(target);
			continue;
		}
		const size_t directory = DirectoryLength(current.get());
		TextPtr joined(NewText(directory + static_cast<size_t>(length)));
		std::memcpy(joined.get(), current.get(), directory);
		std::memcpy(joined.get() + directory, target.get(), static_cast<size_t>(length) + 1);
		current = std::move(joined);
	}
	return current;
}

// Creates a new file beside target for the text to go to, named into name (which has room for
// the longest name tried), asking for mode; the kernel narrows it by the umask, as it would for
// a new target. Returns the descriptor, or -1 with errno set.
int CreateTemporary(const char* target, mode_t mode, char* name, size_t room)
{
	if (Fail(Point::TemporaryFile)) {
		errno = EACCES;
		return -1;
	}
	const size_t directory = DirectoryLength(target);
	for (unsigned attempt = 0; attempt < 100; attempt++) {
		struct timespec now;
		clock_gettime(CLOCK_REALTIME, &now);
		const unsigned long salt = static_cast<unsigned long>(now.tv_nsec) ^
		                           (static_cast<unsigned long>(getpid()) << 20) ^ (attempt * 2654435761UL);
		std::snprintf(name, room, "%.*s.%s.%08lx~", static_cast<int>(directory), target, target + directory,
		              salt & 0xffffffffUL);
		const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
		if (fd >= 0 || errno != EEXIST)
			return fd;
	}
	return -1;
}

// Rewrites the file itself. A file that this makes gets mode, narrowed by the umask, unless
// exact asks for mode whatever the umask.
bool WriteInPlace(const Writer& write, const char* path, mode_t mode, bool exact)
{
	const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
	if (fd < 0)
		return false;
	if (exact && fchmod(fd, mode) != 0) {
		close(fd);
		return false;
	}
	FILE* file = fdopen(fd, "w");
	if (file == nullptr) {
		close(fd);
		return false;
	}
	return WriteAndClose(write, file);
}

// The folder that holds target, as a path of its own.
TextPtr FolderOf(const char* target)
{
	const size_t length = DirectoryLength(target);
	if (length == 0)
		return TextPtr(DuplicateText("."));
	TextPtr folder(NewText(length));
	std::memcpy(folder.get(), target, length);
	folder.get()[length] = '\0';
	return folder;
}

// Makes the rename itself durable. A failure here leaves a complete file under one of the two
// names, so it is not reported.
void SyncFolder(const char* folder)
{
	const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return;
	fsync(fd);
	close(fd);
}

// Narrows the regular file at target, which exists, to its owner's read and write. Opened
// without following a link (target has none left) and without waiting on a device or a pipe.
bool NarrowToOwner(const char* target)
{
	const int fd = open(target, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return false;
	struct stat info;
	const bool narrowed = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
	                      ((info.st_mode & 07777) == kOwnerOnlyMode || fchmod(fd, kOwnerOnlyMode) == 0);
	close(fd);
	return narrowed;
}

} // namespace

bool ReplaceFile(const char* path, FileAccess access, const Writer& write)
{
	const bool ownerOnly = access == FileAccess::OwnerOnly;
	TextPtr target = ResolveLinks(path);
	struct stat info;
	// Still a link: a loop of links, or one that cannot be read. Replacing it would lose it.
	if (lstat(target.get(), &info) == 0 && S_ISLNK(info.st_mode))
		return false;
	const bool exists = stat(target.get(), &info) == 0;
	if (exists && S_ISDIR(info.st_mode))
		return false;
	if (ownerOnly && (exists ? !S_ISREG(info.st_mode) : std::strcmp(target.get(), path) != 0))
		return false;
	// A device or a pipe cannot be swapped for a renamed file: it takes the text in place.
	if (exists && !S_ISREG(info.st_mode))
		return WriteInPlace(write, target.get(), 0666, false);

	// Everything is allocated before the first file is touched, so that running out of memory
	// leaves no temporary behind.
	const size_t room = std::strlen(target.get()) + 16;
	TextPtr temporary(NewText(room));
	TextPtr folder = FolderOf(target.get());
	// The old text is private as well: it may hold the credentials that are being replaced.
	if (ownerOnly && exists) {
		if (!NarrowToOwner(target.get()))
			return false;
		info.st_mode = (info.st_mode & ~07777) | kOwnerOnlyMode;
	}
	// A rename asks only the folder's leave: a file that could not be opened for writing must
	// not be replaced behind its back.
	if (exists && faccessat(AT_FDCWD, target.get(), W_OK, AT_EACCESS) != 0)
		return false;

	// Never wider than the file it replaces, not even before its bits are set: whoever opens it
	// in that moment could read all that is written to it later.
	const mode_t mode = ownerOnly ? kOwnerOnlyMode : exists ? (info.st_mode & 0777) : 0666;
	const int fd = CreateTemporary(target.get(), mode, temporary.get(), room);
	if (fd < 0) {
		// Only a folder that takes no new entries justifies the unsafe way; a full disk must
		// not cost the old file.
		if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENAMETOOLONG)
			return WriteInPlace(write, target.get(), mode, ownerOnly);
		return false;
	}
	bool stored = false;
	// A replaced file keeps its permission bits, and a private one has exactly its owner's read
	// and write, whatever the umask took away.
	const bool setMode = ownerOnly || exists;
	const mode_t finalMode = ownerOnly ? kOwnerOnlyMode : (info.st_mode & 07777);
	if (!setMode || (!Fail(Point::Output) && fchmod(fd, finalMode) == 0)) {
		FILE* file = fdopen(fd, "w");
		if (file == nullptr)
			close(fd);
		else
			stored = WriteAndClose(write, file) && !Fail(Point::Output) &&
			         std::rename(temporary.get(), target.get()) == 0;
	} else {
		close(fd);
	}
	if (!stored) {
		unlink(temporary.get());
		return false;
	}
	SyncFolder(folder.get());
	return true;
}
