#include <Roster.h>

#include <AppResources.h>
#include <Message.h>
#include <Resources.h>
#include <RosterHost.h>
#include <TypeConstants.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

void AddFile(std::vector<std::string>* files, const char* path)
{
	char resolved[PATH_MAX];
	if (path == nullptr || path[0] == '\0' || realpath(path, resolved) == nullptr)
		return;
	for (const std::string& file : *files) {
		if (file == resolved)
			return;
	}
	files->push_back(resolved);
}

int AddLoadedObject(struct dl_phdr_info* info, size_t, void* data)
{
	// The main program comes with an empty name; it has been added by its own path already.
	AddFile(static_cast<std::vector<std::string>*>(data), info->dlpi_name);
	return 0;
}

// The files mapped into this process that may carry resources: the main program's first.
std::vector<std::string> LoadedFiles()
{
	std::vector<std::string> files;
	AddFile(&files, "/proc/self/exe");
	dl_iterate_phdr(AddLoadedObject, &files);
	return files;
}

bool CarriesSignature(const std::string& file, const char* signature)
{
	BResources resources;
	if (resources.SetTo(file.c_str()) != B_OK)
		return false;
	size_t length = 0;
	const char* data = static_cast<const char*>(
	        resources.LoadResource(B_MIME_STRING_TYPE, B_APP_SIGNATURE_RESOURCE, &length));
	if (data == nullptr)
		return false;
	std::string stored(data, strnlen(data, length));
	return strcasecmp(stored.c_str(), signature) == 0;
}

// Leading and trailing C0 controls and spaces are no part of a URL, as browsers parse one: a feed
// with CR LF line ends leaves a carriage return at the end of every URL it names.
std::string TrimUrl(const char* url)
{
	auto outside = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
	const char* end = url + std::strlen(url);
	while (url < end && outside(*url))
		url++;
	while (end > url && outside(end[-1]))
		end--;
	return std::string(url, end);
}

// Only web pages go to the browser: the URL comes from a feed, and a browser also opens local
// files, runs "javascript:" and reads a leading "-" as an option. Why `url` is refused; null
// when it is a web page.
const char* RefusalOf(const std::string& url)
{
	size_t scheme = 0;
	if (strncasecmp(url.c_str(), "http://", 7) == 0)
		scheme = 7;
	else if (strncasecmp(url.c_str(), "https://", 8) == 0)
		scheme = 8;
	else
		return "not an http or https address";
	const char first = url[scheme];
	if (first == '\0' || first == '/' || first == '?' || first == '#')
		return "no host after the \"//\"";
	for (const char c : url) {
		const unsigned char byte = static_cast<unsigned char>(c);
		if (byte <= 0x20 || byte == 0x7f)
			return "a blank or a control character inside";
	}
	return nullptr;
}

// Starts `program` with the one argument, without a shell, in a session of its own so that the
// terminal's signals to our process group do not reach it. Standard input and output go to
// /dev/null: a host reads commands from its own input and writes events to its output, and the
// browser must take neither. A thread of its own reaps it, so the caller never waits and no
// zombie stays.
status_t SpawnDetached(const char* program, const char* argument, team_id* team)
{
	posix_spawn_file_actions_t actions;
	posix_spawnattr_t attributes;
	if (posix_spawn_file_actions_init(&actions) != 0)
		return B_NO_MEMORY;
	if (posix_spawnattr_init(&attributes) != 0) {
		posix_spawn_file_actions_destroy(&actions);
		return B_NO_MEMORY;
	}
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	sigset_t mask;
	sigemptyset(&mask);
	posix_spawnattr_setsigmask(&attributes, &mask);
	sigset_t defaults;
	sigemptyset(&defaults);
	for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
		sigaddset(&defaults, signal);
	posix_spawnattr_setsigdefault(&attributes, &defaults);
	posix_spawnattr_setflags(&attributes,
	                         POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

	char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
	pid_t child = -1;
	const int result = posix_spawnp(&child, program, &actions, &attributes, argv, environ);
	posix_spawnattr_destroy(&attributes);
	posix_spawn_file_actions_destroy(&actions);
	if (result != 0)
		return B_LAUNCH_FAILED;
	try {
		std::thread([child] {
			while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
			}
		}).detach();
	} catch (const std::system_error&) {
		// Without a reaper the child stays a zombie until this process ends; it still runs.
	}
	if (team != nullptr)
		*team = child;
	return B_OK;
}

void ReportRefusal(const char* url, const char* reason)
{
	RosterHost::BrowserRefusals().CallLast(url, reason);
}

status_t LaunchBrowser(const BMessage* message, team_id* team)
{
	const char* field = nullptr;
	if (message == nullptr || message->FindString("be:url", &field) != B_OK || field == nullptr) {
		ReportRefusal(nullptr, "no \"be:url\" in the message");
		return B_BAD_VALUE;
	}
	const std::string url = TrimUrl(field);
	if (const char* reason = RefusalOf(url)) {
		ReportRefusal(url.c_str(), reason);
		return B_BAD_VALUE;
	}
	std::optional<status_t> hooked;
	if (url == field) {
		hooked = RosterHost::BrowserLaunches().CallLast(url.c_str(), message);
	} else {
		// The hook stands for the browser, and sees the message as the browser would read it.
		BMessage trimmed(*message);
		trimmed.ReplaceString("be:url", url.c_str());
		hooked = RosterHost::BrowserLaunches().CallLast(url.c_str(), &trimmed);
	}
	if (hooked)
		return *hooked;
	const char* browser = std::getenv("BROWSER");
	if (browser == nullptr || browser[0] == '\0')
		browser = "xdg-open";
	return SpawnDetached(browser, url.c_str(), team);
}

} // namespace

status_t BRoster::FindApp(const char* signature, entry_ref* ref) const
{
	if (signature == nullptr || ref == nullptr)
		return B_BAD_VALUE;
	ref->unset();
	for (const std::string& file : LoadedFiles()) {
		if (CarriesSignature(file, signature))
			return ref->set_path(file.c_str());
	}
	return B_NAME_NOT_FOUND;
}

status_t BRoster::Launch(const char* signature, BMessage* initialMessage, team_id* team) const
{
	if (team != nullptr)
		*team = -1;
	if (signature == nullptr)
		return B_BAD_VALUE;
	if (strcasecmp(signature, B_WEB_BROWSER_SIGNATURE) == 0)
		return LaunchBrowser(initialMessage, team);
	if (strcasecmp(signature, B_SOUNDS_PREFERENCES_SIGNATURE) == 0)
		return RosterHost::SoundsPreferences().CallLast(initialMessage).value_or(B_LAUNCH_FAILED);
	entry_ref ref;
	return FindApp(signature, &ref) == B_OK ? B_LAUNCH_FAILED : B_NAME_NOT_FOUND;
}

namespace RosterHost {

// Never destroyed: a window's thread may launch or open the sounds after main has returned.
BrowserLaunchHook& BrowserLaunches()
{
	static BrowserLaunchHook* hooks = new BrowserLaunchHook;
	return *hooks;
}

BrowserRefusalHook& BrowserRefusals()
{
	static BrowserRefusalHook* hooks = new BrowserRefusalHook;
	return *hooks;
}

SoundsPreferencesHook& SoundsPreferences()
{
	static SoundsPreferencesHook* hooks = new SoundsPreferencesHook;
	return *hooks;
}

} // namespace RosterHost
