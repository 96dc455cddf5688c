#include "Settings.h"

#include <FindDirectory.h>
#include <IniFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr char kFileName[] = "Tarnwick";
constexpr char kSection[] = "Newsperch";
constexpr char kPollInterval[] = "PollInterval";
constexpr char kProxyPort[] = "ProxyPort";
constexpr char kProxyServer[] = "ProxyServer";
constexpr char kProxyAuth[] = "ProxyAuth";

constexpr int32 kDefaultPollInterval = 600;
constexpr int32 kDefaultProxyPort = 80;

// The file holds the proxy credentials: its owner alone may read or write it.
constexpr mode_t kPrivateMode = 0600;

struct FreeDeleter {
	void operator()(char* text) const { free(text); }
};

// Holds the settings file's path, or the empty text when no settings folder can be named.
struct SettingsPath {
	SettingsPath()
	{
		constexpr size_t kSuffix = sizeof kFileName; // the "/" takes the place of the NUL
		if (find_directory(B_USER_SETTINGS_DIRECTORY, text, sizeof text - kSuffix) != B_OK) {
			text[0] = '\0';
			return;
		}
		strcat(text, "/");
		strcat(text, kFileName);
	}
	bool IsValid() const { return text[0] != '\0'; }

	char text[PATH_MAX];
};

bool IsStorable(uint32 value)
{
	return value >= 1 && value <= 65535;
}

void AssignString(const IniFile& file, const char* key, BString* target)
{
	std::unique_ptr<char, FreeDeleter> text(file.ReadString(kSection, key, ""));
	*target = text.get();
}

// Opens what stands at the path without following a link there; a link is resolved first, since
// the store replaces the file it leads to. A dangling link leads to no file and gives -1.
int OpenWithoutFollowing(const char* path)
{
	constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
	int fd = open(path, kFlags);
	if (fd >= 0 || errno != ELOOP)
		return fd;
	char target[PATH_MAX];
	if (realpath(path, target) == nullptr)
		return -1;
	return open(target, kFlags);
}

// True when fd is a regular file that now has the private mode. Folders and other kinds of file
// are never changed.
bool NarrowToPrivate(int fd)
{
	struct stat info;
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
		return false;
	if ((info.st_mode & 07777) == kPrivateMode)
		return true;
	return fchmod(fd, kPrivateMode) == 0;
}

bool MakePrivate(const char* path)
{
	int fd = OpenWithoutFollowing(path);
	if (fd < 0)
		return false;
	bool isPrivate = NarrowToPrivate(fd);
	close(fd);
	return isPrivate;
}

// The store keeps the mode of the file it replaces, so a private file must stand at the path
// before the credentials are written: otherwise they would be readable by others for as long
// as a wider file exists. O_EXCL with O_NOFOLLOW never creates a file through a link.
bool PrepareFile(const char* path)
{
	int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
	if (fd < 0)
		return errno == EEXIST && MakePrivate(path);
	// The umask may have narrowed the mode further than the owner's read and write.
	bool isPrivate = NarrowToPrivate(fd);
	close(fd);
	return isPrivate;
}

} // namespace

void LoadSettings(BString* proxyServer, BString* proxyAuth, uint32* proxyPort, uint32* pollInterval)
{
	IniFile file;
	SettingsPath path;
	// A missing or unreadable file leaves the document empty: every setting takes its default.
	if (path.IsValid())
		file.Load(path.text, false);

	if (pollInterval != nullptr)
		*pollInterval = static_cast<uint32>(file.ReadInt(kSection, kPollInterval, kDefaultPollInterval));
	if (proxyPort != nullptr)
		*proxyPort = static_cast<uint32>(file.ReadInt(kSection, kProxyPort, kDefaultProxyPort));
	if (proxyServer != nullptr)
		AssignString(file, kProxyServer, proxyServer);
	if (proxyAuth != nullptr)
		AssignString(file, kProxyAuth, proxyAuth);
}

void SaveSettings(const char* proxyServer, const char* proxyAuth, uint32 proxyPort, uint32 pollInterval)
{
	IniFile file;
	SettingsPath path;
	if (!path.IsValid())
		return;
	// Loading first keeps every other section and key of the file.
	file.Load(path.text, false);

	if (IsStorable(pollInterval))
		file.WriteInt(kSection, kPollInterval, static_cast<int32>(pollInterval));
	if (IsStorable(proxyPort))
		file.WriteInt(kSection, kProxyPort, static_cast<int32>(proxyPort));
	file.WriteString(kSection, kProxyServer, proxyServer);
	file.WriteString(kSection, kProxyAuth, proxyAuth);

	// Without a private regular file at the path (a folder stands there, a link dangles, the
	// folder is missing, the mode cannot be narrowed) nothing is stored: a lost save is silent,
	// exposed credentials are not.
	if (!PrepareFile(path.text))
		return;
	// A failed store is as silent as every other failure of a save.
	file.Store(path.text, false);
	// The store may have made a new file if the old one vanished meanwhile.
	MakePrivate(path.text);
}
