#include <Beep.h>
#include <FindDirectory.h>
#include <SoundHost.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Registered events are also listed, one name a line, in a small file of the platform's in the
// user's settings folder, so that the Sounds preferences of another process (the Deskbar's)
// know the events that a program registered and then ended.
constexpr const char* kEventListName = "system_beep_events";

bool EventListPath(std::string* path)
{
	char folder[PATH_MAX];
	if (find_directory(B_USER_SETTINGS_DIRECTORY, folder, sizeof(folder), false) != B_OK)
		return false;
	*path = std::string(folder) + "/" + kEventListName;
	return true;
}

// The one place that knows the registered events. The list file is read once and
// then only from where the last reading stopped, since lines are only ever appended to it; the
// file is read and written with the lock released, so that a long list or a slow disk holds up
// no one who only plays a sound.
struct BeepRegistry {
	std::mutex lock;
	// Guarded by lock: the file that `listed` comes from (empty without a settings folder), how
	// much of it has been read, its names in their order, and the names this process has appended
	// to it.
	std::string listPath;
	off_t listedUpTo = 0;
	std::vector<std::string> listed;
	std::unordered_set<std::string> listedNames;
	std::unordered_set<std::string> appended;
	// The names this process registered, in their order.
	std::vector<std::string> own;
	std::unordered_set<std::string> ownNames;
};

BeepRegistry& Registry()
{
	static BeepRegistry* registry = new BeepRegistry; // never destroyed: beeps may come late
	return *registry;
}

// What this process knows of the list's file goes; its own names stay.
void ForgetList(BeepRegistry& registry)
{
	registry.listedUpTo = 0;
	registry.listed.clear();
	registry.listedNames.clear();
	registry.appended.clear();
}

// Starts over when the settings folder has changed (a test that points it elsewhere); the file of
// another folder says nothing about this one.
void UseList(BeepRegistry& registry, const std::string& path)
{
	if (registry.listPath == path)
		return;
	registry.listPath = path;
	ForgetList(registry);
}

// The whole lines of the file at `path` from byte `from` on, and where they end. A file shorter
// than `from` was replaced: it is read from its start, and *from says so.
std::string ReadListTail(const std::string& path, off_t* from)
{
	int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
		return "";
	struct stat info;
	std::string text;
	if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
		if (info.st_size < *from)
			*from = 0;
		off_t at = *from;
		char buffer[8192];
		for (;;) {
			ssize_t got = pread(fd, buffer, sizeof(buffer), at);
			if (got < 0 && errno == EINTR)
				continue;
			if (got <= 0)
				break;
			text.append(buffer, size_t(got));
			at += got;
		}
	}
	close(fd);
	// A line still being written by another process is read next time, whole.
	size_t end = text.rfind('\n');
	text.resize(end == std::string::npos ? 0 : end + 1);
	return text;
}

// Takes in what other processes (and this one) appended to the list since the last look.
void RefreshList(BeepRegistry& registry)
{
	std::string path;
	if (!EventListPath(&path))
		path.clear();
	off_t from = 0;
	{
		std::lock_guard<std::mutex> guard(registry.lock);
		UseList(registry, path);
		from = registry.listedUpTo;
	}
	if (path.empty())
		return;
	off_t readFrom = from;
	std::string text = ReadListTail(path, &readFrom);
	std::lock_guard<std::mutex> guard(registry.lock);
	// Another thread that read the same tail meanwhile has taken it in already.
	if (registry.listPath != path || registry.listedUpTo != from)
		return;
	if (readFrom != from)
		ForgetList(registry);
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		std::string line = text.substr(start, end - start);
		start = end + 1;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		if (SoundHost::IsValidEventName(line.c_str()) && registry.listedNames.insert(line).second)
			registry.listed.push_back(line);
	}
	registry.listedUpTo = readFrom + off_t(text.size());
}

// Without a settings folder the event stays known to this process alone: the platform makes no
// folder for it. False when nothing of the line was written; a line cut short is not written
// again, which would join its start to the next line.
bool AppendToList(const std::string& path, const std::string& name)
{
	int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd < 0)
		return false;
	std::string line = name + "\n";
	// One write of a short line with O_APPEND, so that two programs registering at once
	// do not interleave their lines.
	ssize_t written = write(fd, line.data(), line.size());
	close(fd);
	return written > 0;
}

} // namespace

status_t add_system_beep_event(const char* name, uint32 /*flags*/)
{
	if (!SoundHost::IsValidEventName(name))
		return B_BAD_VALUE;
	BeepRegistry& registry = Registry();
	RefreshList(registry);
	std::string path;
	{
		std::lock_guard<std::mutex> guard(registry.lock);
		if (registry.ownNames.insert(name).second)
			registry.own.emplace_back(name);
		// Whoever marks the name first appends it, once.
		if (!registry.listPath.empty() && registry.listedNames.count(name) == 0 &&
		    registry.appended.insert(name).second)
			path = registry.listPath;
	}
	// A line that could not be written (no settings folder yet) is tried again at the next
	// registration.
	if (!path.empty() && !AppendToList(path, name)) {
		std::lock_guard<std::mutex> guard(registry.lock);
		if (registry.listPath == path)
			registry.appended.erase(name);
	}
	return B_OK;
}

status_t system_beep(const char* eventName)
{
	if (eventName == nullptr)
		return B_BAD_VALUE;
	SoundHost::Sinks().CallLast(eventName);
	return B_OK;
}

namespace SoundHost {

SinkHook& Sinks()
{
	static SinkHook* sinks = new SinkHook; // never destroyed, like the registry
	return *sinks;
}

std::vector<std::string> Events()
{
	BeepRegistry& registry = Registry();
	RefreshList(registry);
	std::lock_guard<std::mutex> guard(registry.lock);
	std::vector<std::string> events = registry.listed;
	for (const std::string& event : registry.own) {
		if (registry.listedNames.count(event) == 0)
			events.push_back(event);
	}
	return events;
}

std::vector<std::string> OwnEvents()
{
	BeepRegistry& registry = Registry();
	std::lock_guard<std::mutex> guard(registry.lock);
	return registry.own;
}

bool IsValidEventName(const char* name)
{
	// A name is one line of the event list.
	return name != nullptr && name[0] != '\0' && std::strlen(name) <= B_BEEP_EVENT_NAME_LENGTH &&
	       std::strpbrk(name, "\r\n") == nullptr;
}

} // namespace SoundHost
