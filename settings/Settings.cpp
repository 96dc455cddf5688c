#include "Settings.h"

#include "TroubleReport.h"

#include <FindDirectory.h>
#include <IniFile.h>
#include <IniText.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kFileName[] = "Tarnwick";
constexpr char kSection[] = "Newsperch";
constexpr char kPollInterval[] = "PollInterval";
constexpr char kProxyPort[] = "ProxyPort";
constexpr char kProxyServer[] = "ProxyServer";
constexpr char kProxyAuth[] = "ProxyAuth";

constexpr int32 kDefaultPollInterval = 600;
constexpr int32 kDefaultProxyPort = 80;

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

// Never destroyed: a check's thread may still load the settings after main has returned.
TroubleReport& LoadTrouble()
{
	static TroubleReport* report = new TroubleReport;
	return *report;
}

TroubleReport& SaveTrouble()
{
	static TroubleReport* report = new TroubleReport;
	return *report;
}

std::string ErrorText(int error)
{
	char buffer[128];
	// The GNU strerror_r, which is safe on any thread.
	return strerror_r(error, buffer, sizeof buffer);
}

struct CloseFile {
	void operator()(FILE* file) const { fclose(file); }
};

// Merges the settings file into document. Only a regular file is read: opening a named pipe
// would wait for a writer for ever, and a device may give anything. Gives why the file could not
// be read, or the empty text when it was read or is missing (which reads as an empty file).
std::string ReadSettingsFile(IniFile& document, const char* path)
{
	const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return errno == ENOENT ? std::string() : ErrorText(errno);
	struct stat info;
	if (fstat(fd, &info) != 0) {
		const int error = errno;
		close(fd);
		return ErrorText(error);
	}
	if (!S_ISREG(info.st_mode)) {
		close(fd);
		return "not a regular file";
	}
	std::unique_ptr<FILE, CloseFile> file(fdopen(fd, "r"));
	if (file == nullptr) {
		const int error = errno;
		close(fd);
		return ErrorText(error);
	}
	errno = 0;
	IniText::LoadStream(document, file.get());
	if (std::ferror(file.get()))
		return ErrorText(errno != 0 ? errno : EIO);
	return std::string();
}

} // namespace

void LoadSettings(BString* proxyServer, BString* proxyAuth, uint32* proxyPort, uint32* pollInterval)
{
	IniFile file;
	SettingsPath path;
	// A missing or unreadable file leaves the document empty: every setting takes its default.
	// Only an unreadable one is worth a word.
	if (!path.IsValid()) {
		LoadTrouble().Trouble("settings: no settings folder can be named; using the defaults");
	} else {
		const std::string trouble = ReadSettingsFile(file, path.text);
		if (trouble.empty())
			LoadTrouble().Fine(std::string("settings: ") + path.text + " can be read again");
		else
			LoadTrouble().Trouble(std::string("settings: cannot read ") + path.text + ": " + trouble +
			                      "; using the defaults");
	}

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
	if (!path.IsValid()) {
		SaveTrouble().Trouble("settings: no settings folder can be named; nothing was stored");
		return;
	}
	// Loading first keeps every other section and key of the file. A file that cannot be read
	// is replaced all the same, as a missing one would be made; one that is not a regular file
	// is refused below.
	ReadSettingsFile(file, path.text);

	if (IsStorable(pollInterval))
		file.WriteInt(kSection, kPollInterval, static_cast<int32>(pollInterval));
	if (IsStorable(proxyPort))
		file.WriteInt(kSection, kProxyPort, static_cast<int32>(proxyPort));
	file.WriteString(kSection, kProxyServer, proxyServer);
	file.WriteString(kSection, kProxyAuth, proxyAuth);

	// The file holds the proxy credentials: its owner alone may read or write it. Where that
	// cannot be had (a folder or a pipe stands at the path, a link dangles, the settings folder
	// is missing, the owner may not write the file) nothing is stored, and the reason is said.
	std::string trouble;
	if (IniText::StoreFile(file, path.text, FileAccess::OwnerOnly, &trouble))
		SaveTrouble().Fine(std::string("settings: ") + path.text + " can be saved again");
	else
		SaveTrouble().Trouble(std::string("settings: cannot save to ") + path.text + ": " + trouble +
		                      "; nothing was stored");
}
