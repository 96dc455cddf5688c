#include <Node.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

BNode::~BNode()
{
	Unset();
}

status_t BNode::SetTo(const entry_ref* ref)
{
	Unset();
	if (ref == nullptr || ref->is_empty())
		return fStatus = B_BAD_VALUE;
	// Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come; for a
	// regular file it changes nothing.
	int fd = open(ref->path(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0) {
		switch (errno) {
		case ENOENT:
		case ENOTDIR:
			return fStatus = B_ENTRY_NOT_FOUND;
		case EACCES:
		case EPERM:
			return fStatus = B_PERMISSION_DENIED;
		default:
			return fStatus = B_FILE_ERROR;
		}
	}
	fFd = fd;
	fRef = *ref;
	return fStatus = B_OK;
}

status_t BNode::SetTo(const char* path)
{
	entry_ref ref;
	status_t status = get_ref_for_path(path, &ref);
	if (status != B_OK) {
		Unset();
		return fStatus = status;
	}
	return SetTo(&ref);
}

void BNode::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fRef.unset();
	fStatus = B_NO_INIT;
}
