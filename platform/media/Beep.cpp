#include <Beep.h>
#include <FindDirectory.h>
#include <SoundHost.h>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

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

std::vector<std::string> ReadEventList()
{
	std::vector<std::string> events;
	std::string path;
	if (!EventListPath(&path))
		return events;
	int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
		return events;
	FILE* file = fdopen(fd, "r");
	if (file == nullptr) {
		close(fd);
		return events;
	}
	char line[1024];
	while (std::fgets(line, sizeof(line), file) != nullptr) {
		line[std::strcspn(line, "\r\n")] = '\0';
		if (line[0] != '\0' && std::find(events.begin(), events.end(), line) == events.end())
			events.emplace_back(line);
	}
	std::fclose(file);
	return events;
}

// Adds `name` to the list unless it is there. Without a settings folder the event stays known to
// this process alone: the platform makes no folder for it.
void AddToEventList(const std::string& name)
{
	std::vector<std::string> listed = ReadEventList();
	if (std::find(listed.begin(), listed.end(), name) != listed.end())
		return;
	std::string path;
	if (!EventListPath(&path))
		return;
	int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd < 0)
		return;
	std::string line = name + "\n";
	// One write of a short line with O_APPEND, so that two programs registering at once
	// do not interleave their lines.
	ssize_t written = write(fd, line.data(), line.size());
	(void)written;
	close(fd);
}

// The events registered in this process.
struct BeepRegistry {
	std::mutex lock;
	// Guarded by lock.
	std::vector<std::string> events;
};

BeepRegistry& Registry()
{
	static BeepRegistry* registry = new BeepRegistry; // never destroyed: beeps may come late
	return *registry;
}

} // namespace

status_t add_system_beep_event(const char* name, uint32 /*flags*/)
{
	// A name is one line of the event list.
	if (name == nullptr || name[0] == '\0' || std::strpbrk(name, "\r\n") != nullptr)
		return B_BAD_VALUE;
	BeepRegistry& registry = Registry();
	std::lock_guard<std::mutex> guard(registry.lock);
	if (std::find(registry.events.begin(), registry.events.end(), name) == registry.events.end())
		registry.events.emplace_back(name);
	AddToEventList(name);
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
	std::vector<std::string> events = ReadEventList();
	BeepRegistry& registry = Registry();
	std::lock_guard<std::mutex> guard(registry.lock);
	for (const std::string& event : registry.events) {
		if (std::find(events.begin(), events.end(), event) == events.end())
			events.push_back(event);
	}
	return events;
}

} // namespace SoundHost
