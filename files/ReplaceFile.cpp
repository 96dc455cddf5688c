#include "ReplaceFile.h"

#include "FileFaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileFaults::Fail;
using FileFaults::Point;

struct FreeText {
	void operator()(char* text) const { std::free(text); }
};
using TextPtr = std::unique_ptr<char, FreeText>;

// Room for length characters and a NUL; throws std::bad_alloc when there is none.
char* NewText(size_t length)
{
	char* text = Fail(Point::Allocation) ? nullptr : static_cast<char*>(std::malloc(length + 1));
	if (text == nullptr)
		throw std::bad_alloc();
	return text;
}

char* DuplicateText(const char* text)
{
	const size_t length = std::strlen(text);
	char* copy = NewText(length);
	std::memcpy(copy, text, length + 1);
	return copy;
}

using Writer = std::function<bool(FILE*)>;

// Read and write for the owner, nothing for anyone else.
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

// Names a temporary for target into name (room bytes): the file's own name between "." and a
// "~", with eight hex digits of salt, so that a later replacement can tell its leftovers.
void NameTemporary(const char* target, unsigned attempt, char* name, size_t room)
{
	const size_t directory = DirectoryLength(target);
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	const unsigned long salt = static_cast<unsigned long>(now.tv_nsec) ^
	                           (static_cast<unsigned long>(getpid()) << 20) ^ (attempt * 2654435761UL);
	std::snprintf(name, room, "%.*s.%s.%08lx~", static_cast<int>(directory), target, target + directory,
	              salt & 0xffffffffUL);
}

// Whether name is what NameTemporary gives for a file called base.
bool IsTemporaryName(const char* name, const char* base)
{
	const size_t length = std::strlen(base);
	if (name[0] != '.' || std::strncmp(name + 1, base, length) != 0 || name[1 + length] != '.')
		return false;
	const char* salt = name + 2 + length;
	size_t digits = 0;
	while ((salt[digits] >= '0' && salt[digits] <= '9') || (salt[digits] >= 'a' && salt[digits] <= 'f'))
		digits++;
	// Twelve digits and no "~" is how the Deskbar host named them before it replaced its files
	// this way: those of a host killed then are taken away too.
	return (digits == 8 && salt[8] == '~' && salt[9] == '\0') || (digits == 12 && salt[12] == '\0');
}

// Removes the temporaries of target that earlier replacements left in folder when they were
// killed: regular files of this user under a temporary's name, which no replacement holds
// locked (a running one locks its temporary until it is renamed; a killed one lost its lock).
void RemoveLeftovers(const char* folder, const char* target)
{
	DIR* entries = opendir(folder);
	if (entries == nullptr)
		return;
	const int at = dirfd(entries);
	const char* base = target + DirectoryLength(target);
	while (const dirent* entry = readdir(entries)) {
		struct stat info;
		if (!IsTemporaryName(entry->d_name, base) ||
		    fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
		    info.st_uid != geteuid())
			continue;
		const int fd = openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0)
			continue;
		struct stat opened;
		if (fstat(fd, &opened) == 0 && opened.st_ino == info.st_ino && opened.st_dev == info.st_dev &&
		    flock(fd, LOCK_EX | LOCK_NB) == 0)
			unlinkat(at, entry->d_name, 0);
		close(fd);
	}
	closedir(entries);
}

// Where the text goes while it is written.
struct Temporary {
	int fd = -1;
	// An unnamed file, which gets a name only when the text is whole.
	bool unnamed = false;
};

// Makes the temporary for target in folder, asking for mode (which the kernel narrows by the
// umask, as it would for a new target): an unnamed file where the file system has them, else a
// named one, whose name goes into name (room bytes). The temporary is locked, so that no other
// replacement takes it for a leftover. fd is -1, with errno set, when neither can be made.
Temporary MakeTemporary(const char* target, const char* folder, mode_t mode, char* name, size_t room)
{
	Temporary temporary;
	if (Fail(Point::TemporaryFile)) {
		errno = EACCES;
		return temporary;
	}
	temporary.fd = Fail(Point::UnnamedFile) ? -1 : open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
	if (temporary.fd >= 0) {
		// Linking it in later goes through its entry in /proc, without which it can have no name.
		char link[32];
		std::snprintf(link, sizeof link, "/proc/self/fd/%d", temporary.fd);
		if (access(link, F_OK) == 0) {
			temporary.unnamed = true;
			flock(temporary.fd, LOCK_EX);
			return temporary;
		}
		close(temporary.fd);
	}
	for (unsigned attempt = 0; attempt < 100; attempt++) {
		NameTemporary(target, attempt, name, room);
		temporary.fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
		if (temporary.fd < 0) {
			if (errno != EEXIST)
				return temporary;
			continue;
		}
		flock(temporary.fd, LOCK_EX);
		// Until it was locked, another replacement could take it for a leftover and remove it
		// (the lock then waited for that one to finish): such a file can no longer be renamed.
		struct stat info;
		if (fstat(temporary.fd, &info) != 0 || info.st_nlink != 0)
			return temporary;
		close(temporary.fd);
		temporary.fd = -1;
		errno = EEXIST;
	}
	return temporary;
}

// Gives the whole temporary the target's name. An unnamed one is linked in under a temporary's
// name first, since a link cannot replace a file; name then holds that name.
bool PutInPlace(const Temporary& temporary, int fd, const char* target, char* name, size_t room)
{
	if (temporary.unnamed) {
		char link[32];
		std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
		int linked = -1;
		for (unsigned attempt = 0; attempt < 100 && linked != 0; attempt++) {
			NameTemporary(target, attempt, name, room);
			linked = linkat(AT_FDCWD, link, AT_FDCWD, name, AT_SYMLINK_FOLLOW);
			if (linked != 0 && errno != EEXIST)
				return false;
		}
		if (linked != 0)
			return false;
	}
	if (std::rename(name, target) == 0)
		return true;
	const int error = errno;
	unlink(name);
	errno = error;
	return false;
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

// Narrows the regular file at target, which exists, to mode. Opened without following a link
// (target has none left) and without waiting on a device or a pipe.
bool NarrowTo(const char* target, mode_t mode)
{
	const int fd = open(target, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return false;
	struct stat info;
	errno = 0;
	const bool narrowed = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && fchmod(fd, mode) == 0;
	const int error = errno;
	close(fd);
	errno = error;
	return narrowed;
}

// Tells why, when the caller asks, and gives false.
bool Refuse(std::string* why, const char* reason)
{
	if (why != nullptr)
		*why = reason;
	return false;
}

// Tells the error's text; 0 stands for a step that failed without one.
bool Failed(std::string* why, int error)
{
	char buffer[128];
	// The GNU strerror_r, which is safe on any thread.
	return Refuse(why, strerror_r(error != 0 ? error : EIO, buffer, sizeof buffer));
}

} // namespace

bool ReplaceFile(const char* path, FileAccess access, const Writer& write, std::string* why)
{
	const bool ownerOnly = access == FileAccess::OwnerOnly;
	TextPtr target = ResolveLinks(path);
	struct stat info;
	// Still a link: a loop of links, or one that cannot be read. Replacing it would lose it.
	if (lstat(target.get(), &info) == 0 && S_ISLNK(info.st_mode))
		return Failed(why, ELOOP);
	const bool exists = stat(target.get(), &info) == 0;
	if (ownerOnly) {
		if (exists && !S_ISREG(info.st_mode))
			return Refuse(why, "not a regular file");
		if (!exists && std::strcmp(target.get(), path) != 0)
			return Refuse(why, "a symbolic link to no file");
	}
	if (exists && S_ISDIR(info.st_mode))
		return Failed(why, EISDIR);
	// A device or a pipe cannot be swapped for a renamed file: it takes the text in place.
	if (exists && !S_ISREG(info.st_mode)) {
		errno = 0;
		return WriteInPlace(write, target.get(), 0666, false) || Failed(why, errno);
	}

	// Everything is allocated before the first file is touched, so that running out of memory
	// leaves no temporary behind.
	const size_t room = std::strlen(target.get()) + 16;
	TextPtr temporary(NewText(room));
	TextPtr folder = FolderOf(target.get());
	RemoveLeftovers(folder.get(), target.get());
	// Making a file private only ever takes permissions away. The old text is narrowed as well:
	// it may hold the credentials that are being replaced.
	if (ownerOnly && exists) {
		const mode_t narrowed = info.st_mode & kOwnerOnlyMode;
		if (narrowed != (info.st_mode & 07777) && !NarrowTo(target.get(), narrowed))
			return Failed(why, errno);
		info.st_mode = (info.st_mode & ~07777) | narrowed;
		if ((narrowed & S_IWUSR) == 0)
			return Refuse(why, "read-only for its owner");
	}
	// A rename asks only the folder's leave: a file that could not be opened for writing must
	// not be replaced behind its back.
	if (exists && faccessat(AT_FDCWD, target.get(), W_OK, AT_EACCESS) != 0)
		return Failed(why, errno);

	// A replaced file keeps its permission bits, and a new private one has exactly its owner's
	// read and write, whatever the umask took away.
	const bool setMode = ownerOnly || exists;
	const mode_t finalMode = exists ? (info.st_mode & 07777) : ownerOnly ? kOwnerOnlyMode : 0666;
	// Never wider than the file it replaces, not even before its bits are set: whoever opens it
	// in that moment could read all that is written to it later.
	const mode_t mode = finalMode & 0777;
	const Temporary made = MakeTemporary(target.get(), folder.get(), mode, temporary.get(), room);
	if (made.fd < 0) {
		// Only a folder that takes no new entries justifies the unsafe way; a full disk must
		// not cost the old file.
		if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENAMETOOLONG) {
			errno = 0;
			return WriteInPlace(write, target.get(), mode, ownerOnly) || Failed(why, errno);
		}
		return Failed(why, errno);
	}
	// Held to the end: it keeps the temporary locked and an unnamed one reachable for its link.
	const int held = dup(made.fd);
	bool stored = false;
	errno = 0;
	if (held >= 0 && (!setMode || (!Fail(Point::Output) && fchmod(made.fd, finalMode) == 0))) {
		FILE* file = fdopen(made.fd, "w");
		if (file == nullptr)
			close(made.fd);
		else
			stored = WriteAndClose(write, file) && !Fail(Point::Output) &&
			         PutInPlace(made, held, target.get(), temporary.get(), room);
	} else {
		close(made.fd);
	}
	const int error = errno;
	// A named temporary that did not take the target's place goes; an unnamed one vanishes with
	// its last descriptor.
	if (!stored && !made.unnamed)
		unlink(temporary.get());
	if (held >= 0)
		close(held);
	if (!stored)
		return Failed(why, error);
	SyncFolder(folder.get());
	return true;
}
