/*
 * Turns what the bus daemon knows about one name's owner into calls of a single callback. Start
 * sends two requests, a match for later changes and a question about the present owner, and both
 * answers end in Changed. The static handlers get a bare pointer to the watch; the two slot
 * handles it owns cancel them when it is destroyed.
 */
#include "NameWatch.h"

namespace DeskbarHost {

NameWatch::NameWatch(sd_bus* bus, std::string name, std::function<void(const std::string& owner)> changed)
    : fBus(bus), fName(std::move(name)), fChanged(std::move(changed))
{
}

bool NameWatch::Start(std::string* error)
{
	std::string match = "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
	                    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
	                    fName + "'";
	sd_bus_slot* slot = nullptr;
	// No handler for the match's own installation: if the bus refuses it later, sd-bus closes the
	// connection.
	int r = sd_bus_add_match_async(fBus, &slot, match.c_str(), OnOwnerChanged, nullptr, this);
	if (r < 0) {
		*error = BusErrorText(nullptr, r);
		return false;
	}
	fMatch.reset(slot);
	// Asked after the match is on its way, so that no change can fall between the two.
	r = sd_bus_call_method_async(fBus, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
	                             "org.freedesktop.DBus", "GetNameOwner", OnOwner, this, "s", fName.c_str());
	if (r < 0) {
		*error = BusErrorText(nullptr, r);
		return false;
	}
	fQuery.reset(slot);
	return true;
}

int NameWatch::OnOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*)
{
	NameWatch* watch = static_cast<NameWatch*>(self);
	const char* name = nullptr;
	const char* before = nullptr;
	const char* after = nullptr;
	if (sd_bus_message_read(signal, "sss", &name, &before, &after) < 0 || watch->fName != name)
		return 0;
	watch->fHeard = true;
	watch->Changed(after);
	return 0;
}

int NameWatch::OnOwner(sd_bus_message* reply, void* self, sd_bus_error*)
{
	NameWatch* watch = static_cast<NameWatch*>(self);
	// The answer has come, so the slot goes on every path, even when the answer is ignored below.
	watch->fQuery.reset();
	if (watch->fHeard)
		return 0;
	const char* owner = nullptr;
	// An error answer (NameHasNoOwner) is the answer "nobody".
	if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "s", &owner) < 0)
		owner = "";
	watch->Changed(owner);
	return 0;
}

void NameWatch::Changed(const std::string& owner)
{
	// Stored before the callback runs, so that Owner() already gives the new owner inside it.
	fOwner = owner;
	fChanged(owner);
}

} // namespace DeskbarHost
