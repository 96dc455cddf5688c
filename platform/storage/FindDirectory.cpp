/*
 * Works out the user's home or settings folder from the environment, or from the user database
 * when HOME is no absolute path, and can create it. find_directory checks the buffer and turns a
 * failed allocation into a status. FindDirectory does the rest and writes `path` last, so a
 * failure leaves the buffer untouched.
 */
#include <FindDirectory.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

bool IsAbsolute(const char* text)
{
	return text != nullptr && text[0] == '/';
}

// "/a/b//" and "/a/b" name one folder; keeping the bare form lets callers append "/name".
std::string WithoutTrailingSlashes(std::string path)
{
	// "/" becomes empty here, so adding "/.config" gives "/.config" without a double slash;
	// FindDirectory restores a bare root.
	while (!path.empty() && path.back() == '/')
		path.pop_back();
	return path;
}

status_t HomeFolder(std::string& home)
{
	const char* fromEnvironment = getenv("HOME");
	if (IsAbsolute(fromEnvironment)) {
		home = WithoutTrailingSlashes(fromEnvironment);
		return B_OK;
	}
	// sysconf gives -1 when it knows no size. Either way this is only a first guess, doubled while
	// getpwuid_r reports ERANGE.
	long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
	std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
	passwd entry{};
	passwd* found = nullptr;
	int error;
	while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
		buffer.resize(buffer.size() * 2);
	if (error != 0 || found == nullptr || !IsAbsolute(found->pw_dir))
		return B_ENTRY_NOT_FOUND;
	home = WithoutTrailingSlashes(found->pw_dir);
	return B_OK;
}

status_t StatusFromErrno(int error)
{
	switch (error) {
	case EACCES:
	case EPERM:
	case EROFS:
		return B_PERMISSION_DENIED;
	case ENOENT:
		return B_ENTRY_NOT_FOUND;
	case ENOTDIR:
		return B_NOT_A_DIRECTORY;
	case ENOMEM:
		return B_NO_MEMORY;
	default:
		return B_ERROR;
	}
}

status_t MakeFolders(const std::string& path)
{
	// Creates parents first: for "/a/b" the prefixes are "/a", then, with `end` at npos, the whole
	// path. The search starts at 1 to skip the root's slash.
	for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
		std::string prefix = path.substr(0, end);
		if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
			return StatusFromErrno(errno);
		if (end == std::string::npos)
			break;
	}
	// EEXIST above may also mean a plain file, so the final path is tested; a link to a folder
	// passes.
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return StatusFromErrno(errno);
	return S_ISDIR(info.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
}

status_t FindDirectory(directory_which which, char* path, int32 length, bool create)
{
	std::string folder;
	switch (which) {
	case B_USER_DIRECTORY: {
		status_t status = HomeFolder(folder);
		if (status != B_OK)
			return status;
		break;
	}
	case B_USER_SETTINGS_DIRECTORY: {
		const char* configHome = getenv("XDG_CONFIG_HOME");
		if (IsAbsolute(configHome)) {
			folder = WithoutTrailingSlashes(configHome);
		} else {
			status_t status = HomeFolder(folder);
			if (status != B_OK)
				return status;
			folder += "/.config";
		}
		break;
	}
	default:
		return B_BAD_VALUE;
	}
	// The root folder itself loses its only "/" above.
	if (folder.empty())
		folder.push_back('/');

	// Counts the closing NUL: "/home/u" needs a length of 8. Tested before creating, so a short
	// buffer leaves no new folders.
	if (folder.size() + 1 > static_cast<size_t>(length))
		return B_BAD_VALUE;
	if (create) {
		status_t status = MakeFolders(folder);
		if (status != B_OK)
			return status;
	}
	memcpy(path, folder.c_str(), folder.size() + 1);
	return B_OK;
}

} // namespace

status_t find_directory(directory_which which, char* path, int32 length, bool create)
{
	if (path == nullptr || length <= 0)
		return B_BAD_VALUE;
	try {
		return FindDirectory(which, path, length, create);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}
