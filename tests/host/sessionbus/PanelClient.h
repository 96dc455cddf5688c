// Plays the desktop's panel in the tests: finds the tray's items on the bus, reads their
// properties and menus, sends what a panel sends (Activate, Event, AboutToShow ...) and records
// the signals that an item sends.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "BusPeer.h"

namespace desktop_test {

struct Pixmap {
	int32_t width = 0;
	int32_t height = 0;
	// ARGB32 in network byte order.
	std::vector<uint8_t> argb;

	bool operator==(const Pixmap& other) const = default;
};

struct MenuEntryOnBus {
	int32_t id = -1;
	// Each property as text: strings as they are, truth values "true"/"false", numbers in decimal.
	std::map<std::string, std::string> properties;
	std::vector<MenuEntryOnBus> children;

	std::string Property(const std::string& name) const
	{
		auto found = properties.find(name);
		return found != properties.end() ? found->second : "";
	}
};

class PanelClient : public BusPeer {
public:
	PanelClient();
	~PanelClient() override;

	// The bus names of the items on the bus now.
	std::vector<std::string> ItemNames();
	// Waits for an item to be on the bus and gives its name (empty: none came).
	std::string WaitForItem();
	// Waits until the name has no owner.
	bool WaitUntilGone(const std::string& name);
	bool HasOwner(const std::string& name);
	// The item as a watcher lists it: its owner's unique name and its object path, as the item
	// registers itself; empty when the name has no owner.
	std::string Registered(const std::string& item);

	std::string StringProperty(const std::string& item, const char* property);
	bool BoolProperty(const std::string& item, const char* property);
	std::vector<Pixmap> Pixmaps(const std::string& item, const char* property);
	// The names that GetAll gives, and whether Get answers for one (a failure recorded if not).
	std::vector<std::string> PropertyNames(const std::string& item);
	bool Answers(const std::string& item, const char* property);

	// Calls an item's method with the (ii) of a click; false with the failure recorded otherwise,
	// or, with `refusal`, the bus error's name there instead of a failure.
	bool Click(const std::string& item, const char* method, std::string* refusal = nullptr);
	MenuEntryOnBus Layout(const std::string& item, int32_t parent = 0, int32_t depth = -1,
	                      uint32_t* revision = nullptr);
	bool Event(const std::string& item, int32_t id, const char* event);
	// AboutToShow's answer: whether the panel should fetch the layout again.
	bool AboutToShow(const std::string& item, int32_t id);

	// Records the item's signals from now on, as "NewIcon", "NewStatus NeedsAttention" and so on.
	void Listen(const std::string& item);
	std::vector<std::string> Signals();
	bool WaitForSignals(const std::function<bool(const std::vector<std::string>&)>& done,
	                    std::chrono::milliseconds timeout = kDeadline);

private:
	static int OnSignal(sd_bus_message* signal, void* self, sd_bus_error* error);
	static int OnOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error* error);

	std::vector<DeskbarHost::SlotHandle> fMatches;
	// Guarded by Lock().
	std::vector<std::string> fSignals;
	// Item names as they came, and all names as they went.
	std::vector<std::string> fAppeared;
	std::vector<std::string> fGone;
};

// Reads one (ia{sv}av) of a layout, its children with it.
int ReadMenuEntry(sd_bus_message* m, MenuEntryOnBus* entry);

// The entry with that label ("label" property) anywhere in the layout, or null.
const MenuEntryOnBus* FindLabel(const MenuEntryOnBus& root, const std::string& label);

} // namespace desktop_test
