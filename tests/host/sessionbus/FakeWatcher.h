// A stand-in for the panel's org.kde.StatusNotifierWatcher: it takes the watcher's name, keeps the
// items that register (forgetting each one whose bus name goes) and says so with its signals.
#pragma once

#include <string>
#include <vector>

#include "BusPeer.h"

namespace desktop_test {

class FakeWatcher : public BusPeer {
public:
	FakeWatcher();
	~FakeWatcher() override;

	// Whether the name is the watcher's.
	bool Serving() const { return fServing; }
	std::vector<std::string> Items();
	int32_t Registrations();
	bool WaitForItems(const std::vector<std::string>& items);

private:
	static int OnRegisterItem(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnRegisterHost(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
	                      sd_bus_message* reply, void* self, sd_bus_error* error);
	static int OnOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error* error);

	DeskbarHost::SlotHandle fObject;
	DeskbarHost::SlotHandle fMatch;
	bool fServing = false;
	// Guarded by Lock().
	std::vector<std::string> fItems;
	int32_t fRegistrations = 0;
};

} // namespace desktop_test
