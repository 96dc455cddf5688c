#include <PrivateFile.h>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

status_t StatusFromErrno(int error)
{
	switch (error) {
	case ENOENT:
		return B_ENTRY_NOT_FOUND;
	case ENOTDIR:
		return B_NOT_A_DIRECTORY;
	case EISDIR:
		return B_IS_A_DIRECTORY;
	case EACCES:
	case EPERM:
	case EROFS:
		return B_PERMISSION_DENIED;
	case EIO:
	case ENOSPC:
	case EDQUOT:
	case EFBIG:
		return B_IO_ERROR;
	case ENOMEM:
		return B_NO_MEMORY;
	default:
		return B_ERROR;
	}
}

// Closes the descriptor when it goes.
class Descriptor {
public:
	explicit Descriptor(int fd) : fFd(fd) {}
	~Descriptor()
	{
		if (fFd >= 0)
			close(fFd);
	}
	Descriptor(const Descriptor&) = delete;
	Descriptor& operator=(const Descriptor&) = delete;

	int Get() const { return fFd; }

private:
	int fFd;
};

// A name in the folder that no one holds, created for the owner alone. -1 with errno set when
// none could be made.
int CreateUnique(int folder, const std::string& leaf, std::string* name)
{
	for (int attempt = 0; attempt < 100; attempt++) {
		unsigned char noise[6];
		if (getrandom(noise, sizeof(noise), 0) != ssize_t(sizeof(noise)))
			return -1;
		char suffix[16];
		std::snprintf(suffix, sizeof(suffix), "%02x%02x%02x%02x%02x%02x", noise[0], noise[1], noise[2],
		              noise[3], noise[4], noise[5]);
		*name = "." + leaf + "." + suffix;
		// O_EXCL with O_NOFOLLOW: a link that someone planted under the name is never written through.
		int fd = openat(folder, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
		if (fd >= 0 || errno != EEXIST)
			return fd;
	}
	errno = EEXIST;
	return -1;
}

bool WriteAll(int fd, const std::string& contents)
{
	size_t done = 0;
	while (done < contents.size()) {
		ssize_t written = write(fd, contents.data() + done, contents.size() - done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0) {
			if (written == 0)
				errno = EIO;
			return false;
		}
		done += size_t(written);
	}
	return true;
}

} // namespace

status_t replace_private_file(const char* path, const std::string& contents)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string whole = path;
	if (whole.back() == '/')
		return B_BAD_VALUE;
	size_t slash = whole.rfind('/');
	std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
	std::string leaf = slash == std::string::npos ? whole : whole.substr(slash + 1);

	Descriptor folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (folder.Get() < 0)
		return StatusFromErrno(errno);

	std::string temporary;
	int fd = CreateUnique(folder.Get(), leaf, &temporary);
	if (fd < 0)
		return StatusFromErrno(errno);
	bool written = false;
	int error = 0;
	{
		Descriptor file(fd);
		// The umask may have taken the owner's own rights; the file must be exactly the owner's.
		written = fchmod(fd, 0600) == 0 && WriteAll(fd, contents) && fsync(fd) == 0;
		error = errno;
	}
	if (written && renameat(folder.Get(), temporary.c_str(), folder.Get(), leaf.c_str()) == 0) {
		// The rename itself reaches the disk with the folder.
		fsync(folder.Get());
		return B_OK;
	}
	if (written)
		error = errno;
	unlinkat(folder.Get(), temporary.c_str(), 0);
	return StatusFromErrno(error);
}

status_t read_private_file(const char* path, std::string* contents, size_t limit)
{
	if (path == nullptr || path[0] == '\0' || contents == nullptr)
		return B_BAD_VALUE;
	// Without O_NONBLOCK a FIFO would hold the reader until a writer came.
	Descriptor file(open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
	if (file.Get() < 0)
		return errno == ELOOP ? B_NOT_ALLOWED : StatusFromErrno(errno);
	struct stat info;
	if (fstat(file.Get(), &info) != 0)
		return StatusFromErrno(errno);
	if (S_ISDIR(info.st_mode))
		return B_IS_A_DIRECTORY;
	if (!S_ISREG(info.st_mode))
		return B_NOT_ALLOWED;

	std::string text;
	char buffer[4096];
	for (;;) {
		ssize_t got = read(file.Get(), buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return B_IO_ERROR;
		if (got == 0)
			break;
		// The file may grow while it is read; what counts is what was read.
		if (text.size() + size_t(got) > limit)
			return B_BAD_DATA;
		text.append(buffer, size_t(got));
	}
	*contents = std::move(text);
	return B_OK;
}
