/*
 * Turns paths into normalized absolute references and tells what stands at them. get_ref_for_path
 * puts the working folder before a relative path and hands the result to set_path, which folds it
 * and splits it into folder and leaf. BEntry keeps such a reference with a status, and its queries
 * fail unless that status is B_OK. Only the folder's ids and BEntry's tests ask the file system
 * about a path, so naming a missing entry succeeds.
 */
#include <Entry.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Folds "." and ".." parts and repeated slashes of an absolute path, textually: links are left
// alone, as a reference names an entry and not what it points to.
std::string Normalize(const char* path)
{
	std::vector<std::string> parts;
	const char* p = path;
	while (*p != '\0') {
		while (*p == '/')
			p++;
		const char* start = p;
		while (*p != '\0' && *p != '/')
			p++;
		std::string part(start, p);
		if (part.empty() || part == ".")
			continue;
		// A ".." with nothing before it is dropped, as the root is its own parent: "/../a" gives
		// "/a", and "/a/./b//../c" gives "/a/c".
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
			continue;
		}
		parts.push_back(std::move(part));
	}
	std::string result;
	for (const std::string& part : parts)
		result += "/" + part;
	return result.empty() ? "/" : result;
}

// Uses malloc, as strdup does, because `name` is released with free.
char* Duplicate(const std::string& text)
{
	char* copy = static_cast<char*>(std::malloc(text.size() + 1));
	if (copy != nullptr)
		std::memcpy(copy, text.c_str(), text.size() + 1);
	return copy;
}

} // namespace

entry_ref::entry_ref(const entry_ref& other)
    : device(other.device), directory(other.directory),
      name(other.name != nullptr ? strdup(other.name) : nullptr), fPath(other.fPath)
{
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
	if (this != &other) {
		char* copy = other.name != nullptr ? strdup(other.name) : nullptr;
		std::free(name);
		name = copy;
		device = other.device;
		directory = other.directory;
		fPath = other.fPath;
	}
	return *this;
}

entry_ref::~entry_ref()
{
	std::free(name);
}

void entry_ref::unset()
{
	std::free(name);
	name = nullptr;
	device = -1;
	directory = -1;
	fPath.clear();
}

status_t entry_ref::set_path(const char* path)
{
	// Emptied first, so every failure below leaves an empty reference.
	unset();
	if (path == nullptr || path[0] != '/')
		return B_BAD_VALUE;
	std::string normal = Normalize(path);
	size_t slash = normal.rfind('/');
	// The root's slash must be kept as the folder: "/a" splits into "/" and "a", "/a/b" into "/a"
	// and "b". The root itself gives "/" for both.
	std::string folder = slash == 0 ? std::string("/") : normal.substr(0, slash);
	std::string leaf = normal == "/" ? std::string("/") : normal.substr(slash + 1);
	name = Duplicate(leaf);
	if (name == nullptr)
		return B_NO_MEMORY;
	fPath = std::move(normal);
	struct stat info;
	// A folder that cannot be examined leaves both ids at -1, and the call still succeeds.
	if (stat(folder.c_str(), &info) == 0) {
		device = info.st_dev;
		directory = info.st_ino;
	}
	return B_OK;
}

status_t entry_ref::set_name(const char* newName)
{
	if (fPath.empty() || newName == nullptr || newName[0] == '\0' || std::strchr(newName, '/') != nullptr)
		return B_BAD_VALUE;
	size_t slash = fPath.rfind('/');
	std::string path = fPath.substr(0, slash) + "/" + newName;
	// Copied before the old name is freed, so running out of memory here changes nothing and
	// `newName` may be the current `name`.
	char* copy = strdup(newName);
	if (copy == nullptr)
		return B_NO_MEMORY;
	std::free(name);
	name = copy;
	fPath = Normalize(path.c_str());
	return B_OK;
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (path == nullptr || path[0] == '\0' || ref == nullptr)
		return B_BAD_VALUE;
	if (path[0] == '/')
		return ref->set_path(path);
	std::vector<char> cwd(4096);
	// ERANGE means the buffer is too small, so it doubles; other errors mean there is no usable
	// working folder.
	while (getcwd(cwd.data(), cwd.size()) == nullptr) {
		if (errno != ERANGE) {
			ref->unset();
			return B_ENTRY_NOT_FOUND;
		}
		cwd.resize(cwd.size() * 2);
	}
	std::string absolute = std::string(cwd.data()) + "/" + path;
	return ref->set_path(absolute.c_str());
}

status_t BEntry::SetTo(const entry_ref* ref)
{
	Unset();
	if (ref == nullptr || ref->is_empty())
		return fStatus = B_BAD_VALUE;
	fRef = *ref;
	return fStatus = B_OK;
}

status_t BEntry::SetTo(const char* path)
{
	Unset();
	status_t status = get_ref_for_path(path, &fRef);
	return fStatus = status;
}

void BEntry::Unset()
{
	fRef.unset();
	fStatus = B_NO_INIT;
}

bool BEntry::Exists() const
{
	// Looks at the link itself, whereas IsFile and IsDirectory follow it. A link to a missing
	// target therefore exists but is neither.
	struct stat info;
	return fStatus == B_OK && lstat(fRef.path(), &info) == 0;
}

bool BEntry::IsFile() const
{
	struct stat info;
	return fStatus == B_OK && stat(fRef.path(), &info) == 0 && S_ISREG(info.st_mode);
}

bool BEntry::IsDirectory() const
{
	struct stat info;
	return fStatus == B_OK && stat(fRef.path(), &info) == 0 && S_ISDIR(info.st_mode);
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	*ref = fRef;
	return B_OK;
}
