// Owning handles for sd-bus objects, so that a connection, a slot (an exported object, a match,
// a pending call) or a message goes when its owner does. An sd-bus object is touched only on the
// thread that owns its connection (BusLoop.h).
#pragma once

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

namespace DeskbarHost {

struct BusRelease {
	// Closing drops the connection's names at once; what it had not sent yet is lost with it.
	void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
struct SlotRelease {
	void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
struct MessageRelease {
	void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};

typedef std::unique_ptr<sd_bus, BusRelease> BusHandle;
typedef std::unique_ptr<sd_bus_slot, SlotRelease> SlotHandle;
typedef std::unique_ptr<sd_bus_message, MessageRelease> MessageHandle;

// A connection to the session bus (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus); null
// with the reason in *error when there is none.
BusHandle OpenSessionBus(const char* description, std::string* error);

// The error's text, or the errno's when the reply carried none.
std::string BusErrorText(const sd_bus_error* error, int result);

} // namespace DeskbarHost
