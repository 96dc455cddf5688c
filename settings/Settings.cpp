#include "Settings.h"

#include <FindDirectory.h>
#include <IniFile.h>
#include <IniText.h>
#include <ReplaceFile.h>

#include <climits>
#include <cstdio>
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

	// The file holds the proxy credentials: its owner alone may read or write it. Where that
	// cannot be had (a folder stands at the path, a link dangles, the settings folder is missing,
	// the mode cannot be narrowed) nothing is stored: a lost save is silent, exposed credentials
	// are not.
	ReplaceFile(path.text, FileAccess::OwnerOnly,
	            [&file](FILE* stream) { return IniText::WriteStream(file, stream); });
}
