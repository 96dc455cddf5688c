#include "ReadSmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

ReadResult Failed(std::string* why, const char* reason)
{
	if (why != nullptr)
		*why = reason;
	return ReadResult::Failed;
}

ReadResult FailedWith(std::string* why, int error)
{
	char buffer[128];
	// The GNU strerror_r, which is safe on any thread.
	return Failed(why, strerror_r(error, buffer, sizeof buffer));
}

} // namespace

ReadResult ReadSmallFile(const char* path, size_t limit, std::string* contents, std::string* why)
{
	// Without O_NONBLOCK a FIFO would hold the reader until a writer came.
	int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		if (errno == ENOENT || errno == ENOTDIR)
			return ReadResult::Missing;
		return FailedWith(why, errno);
	}
	struct stat info;
	if (fstat(fd, &info) != 0) {
		int error = errno;
		close(fd);
		return FailedWith(why, error);
	}
	if (!S_ISREG(info.st_mode)) {
		close(fd);
		return S_ISDIR(info.st_mode) ? FailedWith(why, EISDIR) : Failed(why, "not a regular file");
	}
	std::string text;
	char buffer[4096];
	for (;;) {
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0) {
			int error = errno;
			close(fd);
			return FailedWith(why, error);
		}
		if (got == 0)
			break;
		// The file may grow while it is read; what counts is what was read.
		if (text.size() + size_t(got) > limit) {
			close(fd);
			return Failed(why, "larger than such a file can be");
		}
		text.append(buffer, size_t(got));
	}
	close(fd);
	*contents = std::move(text);
	return ReadResult::Read;
}
