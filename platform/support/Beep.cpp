#include <Beep.h>
#include <BeepSink.h>

#include <algorithm>
#include <mutex>

namespace {

// The one place that knows the registered events and the sink; a store of the events on disk
// would hook in here.
struct BeepRegistry {
	std::mutex lock;
	std::vector<std::string> events;
	beep_sink sink;
};

BeepRegistry& Registry()
{
	static BeepRegistry* registry = new BeepRegistry; // never destroyed: beeps may come late
	return *registry;
}

} // namespace

status_t add_system_beep_event(const char* name, uint32 /*flags*/)
{
	if (name == nullptr || name[0] == '\0')
		return B_BAD_VALUE;
	BeepRegistry& registry = Registry();
	std::lock_guard<std::mutex> guard(registry.lock);
	if (std::find(registry.events.begin(), registry.events.end(), name) == registry.events.end())
		registry.events.emplace_back(name);
	return B_OK;
}

status_t system_beep(const char* eventName)
{
	if (eventName == nullptr)
		return B_BAD_VALUE;
	beep_sink sink;
	{
		BeepRegistry& registry = Registry();
		std::lock_guard<std::mutex> guard(registry.lock);
		sink = registry.sink;
	}
	if (sink)
		sink(eventName);
	return B_OK;
}

beep_sink set_system_beep_sink(beep_sink sink)
{
	BeepRegistry& registry = Registry();
	std::lock_guard<std::mutex> guard(registry.lock);
	std::swap(registry.sink, sink);
	return sink;
}

std::vector<std::string> system_beep_events()
{
	BeepRegistry& registry = Registry();
	std::lock_guard<std::mutex> guard(registry.lock);
	return registry.events;
}
