/*
 * Keeps a list of tray items on a test's bus, fed from two sides: OnRegisterItem adds to fItems
 * and OnOwnerChanged removes items whose bus name has lost its owner. Both change the list under
 * Lock(), then call Changed() and emit a signal. Panels read the list through OnProperty, tests
 * through Items and WaitForItems.
 */
#include "FakeWatcher.h"

#include <algorithm>

namespace desktop_test {

namespace {
constexpr const char* kName = "org.kde.StatusNotifierWatcher";
constexpr const char* kPath = "/StatusNotifierWatcher";
} // namespace

FakeWatcher::FakeWatcher()
{
	static const sd_bus_vtable vtable[] = {
	        SD_BUS_VTABLE_START(0),
	        SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", OnRegisterItem, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", OnRegisterHost, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("ProtocolVersion", "i", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
	        SD_BUS_SIGNAL("StatusNotifierItemUnregistered", "s", 0),
	        SD_BUS_SIGNAL("StatusNotifierHostRegistered", "", 0),
	        SD_BUS_VTABLE_END,
	};
	if (!Connected())
		return;
	// The name comes last: by the time an item can find the watcher, the object answers and the
	// match is in place, so an item that registers and goes at once is still noticed.
	fServing = Run<bool>([this] {
		sd_bus_slot* slot = nullptr;
		if (sd_bus_add_object_vtable(Bus(), &slot, kPath, kName, vtable, this) < 0)
			return false;
		fObject.reset(slot);
		if (sd_bus_match_signal(Bus(), &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
		                        "org.freedesktop.DBus", "NameOwnerChanged", OnOwnerChanged, this) < 0)
			return false;
		fMatch.reset(slot);
		return OwnName(kName);
	});
}

FakeWatcher::~FakeWatcher()
{
	Close([this] {
		fMatch.reset();
		fObject.reset();
	});
}

std::vector<std::string> FakeWatcher::Items()
{
	std::lock_guard<std::mutex> guard(Lock());
	return fItems;
}

int32_t FakeWatcher::Registrations()
{
	std::lock_guard<std::mutex> guard(Lock());
	return fRegistrations;
}

bool FakeWatcher::WaitForItems(const std::vector<std::string>& items)
{
	return WaitUntil([&] { return fItems == items; });
}

int FakeWatcher::OnRegisterItem(sd_bus_message* call, void* self, sd_bus_error*)
{
	FakeWatcher* watcher = static_cast<FakeWatcher*>(self);
	const char* service = nullptr;
	int r = sd_bus_message_read(call, "s", &service);
	if (r < 0)
		return r;
	// A path names an object of the caller; anything else is a bus name.
	std::string item = service[0] == '/' ? std::string(sd_bus_message_get_sender(call)) + service : service;
	{
		std::lock_guard<std::mutex> guard(watcher->Lock());
		// Counts each registration, repeats included, while the list holds an item once: the same
		// item registering twice gives 2 registrations and one entry. For a path the entry is
		// sender plus path, such as ":1.5/StatusNotifierItem".
		watcher->fRegistrations++;
		if (std::find(watcher->fItems.begin(), watcher->fItems.end(), item) == watcher->fItems.end())
			watcher->fItems.push_back(item);
	}
	watcher->Changed();
	sd_bus_emit_signal(watcher->Bus(), kPath, kName, "StatusNotifierItemRegistered", "s", item.c_str());
	return sd_bus_reply_method_return(call, "");
}

int FakeWatcher::OnRegisterHost(sd_bus_message* call, void*, sd_bus_error*)
{
	return sd_bus_reply_method_return(call, "");
}

int FakeWatcher::OnProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                            void* self, sd_bus_error*)
{
	FakeWatcher* watcher = static_cast<FakeWatcher*>(self);
	std::string name = property;
	// Answers yes whether or not RegisterStatusNotifierHost was ever called, as OnRegisterHost
	// records nothing.
	if (name == "IsStatusNotifierHostRegistered")
		return sd_bus_message_append(reply, "b", 1);
	if (name == "ProtocolVersion")
		return sd_bus_message_append(reply, "i", 0);
	int r = sd_bus_message_open_container(reply, 'a', "s");
	// Items() takes the lock itself and returns a copy, so Lock() is not held while the reply is
	// filled. An empty list still gives a valid empty array.
	for (const std::string& item : watcher->Items()) {
		if (r >= 0)
			r = sd_bus_message_append(reply, "s", item.c_str());
	}
	return r < 0 ? r : sd_bus_message_close_container(reply);
}

int FakeWatcher::OnOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*)
{
	FakeWatcher* watcher = static_cast<FakeWatcher*>(self);
	const char* name = nullptr;
	const char* before = nullptr;
	const char* after = nullptr;
	// An empty new owner means that the name is gone. Names that appear or pass to another owner
	// are ignored.
	if (sd_bus_message_read(signal, "sss", &name, &before, &after) < 0 || after[0] != '\0')
		return 0;
	bool forgotten = false;
	{
		std::lock_guard<std::mutex> guard(watcher->Lock());
		auto& items = watcher->fItems;
		auto gone = std::remove_if(items.begin(), items.end(), [&](const std::string& item) {
			// The slash keeps the prefix test to whole names: when ":1.5" goes,
			// ":1.5/StatusNotifierItem" is dropped but ":1.50/StatusNotifierItem" stays.
			return item == name || item.rfind(std::string(name) + "/", 0) == 0;
		});
		// Has to be worked out before the erase, which invalidates the iterator.
		forgotten = gone != items.end();
		items.erase(gone, items.end());
	}
	// Names come and go on the bus all the time; one that had no items here wakes nobody and sends
	// no signal.
	if (forgotten) {
		watcher->Changed();
		sd_bus_emit_signal(watcher->Bus(), kPath, kName, "StatusNotifierItemUnregistered", "s", name);
	}
	return 0;
}

} // namespace desktop_test
