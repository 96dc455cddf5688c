// Follows whether a well-known bus name (the StatusNotifierWatcher, the notification server) has
// an owner: asked once at the start, then told by every NameOwnerChanged. A name that passes from
// one owner straight to another is reported as owned again, so that a restarted peer is treated
// as the new peer it is.
//
// Lives on the bus's thread (BusLoop.h) and goes before its connection does.
#pragma once

#include <functional>
#include <string>

#include "SdBus.h"

namespace DeskbarHost {

class NameWatch {
public:
	// `changed` runs on the bus's thread with the owner's unique name (empty: no owner).
	NameWatch(sd_bus* bus, std::string name, std::function<void(const std::string& owner)> changed);
	NameWatch(const NameWatch&) = delete;
	NameWatch& operator=(const NameWatch&) = delete;

	// False with the reason in *error when the connection takes no match.
	bool Start(std::string* error);
	const std::string& Owner() const { return fOwner; }

private:
	static int OnOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error* error);
	static int OnOwner(sd_bus_message* reply, void* self, sd_bus_error* error);
	void Changed(const std::string& owner);

	sd_bus* fBus;
	std::string fName;
	std::function<void(const std::string& owner)> fChanged;
	SlotHandle fMatch;
	SlotHandle fQuery;
	std::string fOwner;
	// A change seen before the first answer makes that answer stale.
	bool fHeard = false;
};

} // namespace DeskbarHost
