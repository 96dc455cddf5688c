/*
 * Asks the session bus daemon, or an object on the bus, one blocking question at a time over a
 * private sd-bus connection. The constructor either leaves a started connection in fBus or leaves
 * it null, and the queries then answer with false, nullopt or an empty list instead of touching
 * the bus. A query builds its own error and reply, copies what it needs out of the reply and then
 * releases both. A failed call therefore looks like an absent answer, and its error text is
 * dropped.
 */
#include "BusClient.h"

#include <systemd/sd-bus.h>

#include <cstdlib>

#include "Eventually.h"

namespace acceptance {

namespace {

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

} // namespace

BusClient::BusClient(const std::string& address)
{
	sd_bus* bus = nullptr;
	if (sd_bus_new(&bus) < 0)
		return;
	// Address, client role and timeout have to be set before sd_bus_start. The client role makes
	// sd-bus say Hello to the daemon, without which it would not route calls. The timeout is in
	// microseconds, so 5'000'000 is five seconds a call.
	if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
	    sd_bus_set_method_call_timeout(bus, 5'000'000) < 0 || sd_bus_start(bus) < 0) {
		sd_bus_unref(bus);
		return;
	}
	fBus = bus;
}

BusClient::~BusClient()
{
	// Flushing sends what is still queued before the connection closes, and the last reference
	// goes with it.
	if (fBus != nullptr)
		sd_bus_flush_close_unref(fBus);
}

bool BusClient::HasOwner(const std::string& name)
{
	if (fBus == nullptr)
		return false;
	sd_bus_error error = SD_BUS_ERROR_NULL;
	sd_bus_message* reply = nullptr;
	// An int and not a bool, because sd-bus writes a whole int for type "b". It stays 0 when the
	// call fails, so a failure reads as no owner.
	int has = 0;
	if (sd_bus_call_method(fBus, kBus, kBusPath, kBus, "NameHasOwner", &error, &reply, "s", name.c_str()) >=
	    0)
		sd_bus_message_read(reply, "b", &has);
	// Both calls accept what a failed call leaves behind, a null reply included, so success and
	// failure share this cleanup.
	sd_bus_message_unref(reply);
	sd_bus_error_free(&error);
	return has != 0;
}

std::optional<pid_t> BusClient::OwnerPid(const std::string& name)
{
	if (fBus == nullptr)
		return std::nullopt;
	sd_bus_error error = SD_BUS_ERROR_NULL;
	sd_bus_message* reply = nullptr;
	uint32_t pid = 0;
	bool got = sd_bus_call_method(fBus, kBus, kBusPath, kBus, "GetConnectionUnixProcessID", &error, &reply,
	                              "s", name.c_str()) >= 0 &&
	           sd_bus_message_read(reply, "u", &pid) > 0;
	sd_bus_message_unref(reply);
	sd_bus_error_free(&error);
	// Zero is never the pid of a process that owns a name, so it counts as no answer.
	if (!got || pid == 0)
		return std::nullopt;
	return pid_t(pid);
}

std::vector<std::string> BusClient::Names()
{
	std::vector<std::string> names;
	if (fBus == nullptr)
		return names;
	sd_bus_error error = SD_BUS_ERROR_NULL;
	sd_bus_message* reply = nullptr;
	if (sd_bus_call_method(fBus, kBus, kBusPath, kBus, "ListNames", &error, &reply, "") >= 0 &&
	    sd_bus_message_enter_container(reply, 'a', "s") > 0) {
		const char* name = nullptr;
		// The read returns 0 at the end of the array, which ends the loop. Each name points into
		// the reply, so it is copied before the reply is released.
		while (sd_bus_message_read(reply, "s", &name) > 0)
			names.emplace_back(name);
	}
	sd_bus_message_unref(reply);
	sd_bus_error_free(&error);
	return names;
}

bool BusClient::StartService(const std::string& name)
{
	if (fBus == nullptr)
		return false;
	sd_bus_error error = SD_BUS_ERROR_NULL;
	sd_bus_message* reply = nullptr;
	// The arguments are the name and a flags word of 0. Only the call's success counts: a service
	// that was already running also gives true, since the daemon answers that without an error.
	bool started = sd_bus_call_method(fBus, kBus, kBusPath, kBus, "StartServiceByName", &error, &reply, "su",
	                                  name.c_str(), uint32_t(0)) >= 0;
	sd_bus_message_unref(reply);
	sd_bus_error_free(&error);
	return started;
}

bool BusClient::AwaitOwner(const std::string& name, std::chrono::milliseconds timeout, bool owned)
{
	// Asks anew every 20 ms until the answer matches. With owned false it waits for the name to be
	// given up.
	return Eventually([&] { return HasOwner(name) == owned; }, timeout, std::chrono::milliseconds(20));
}

std::optional<std::string> BusClient::StringProperty(const std::string& destination, const std::string& path,
                                                     const std::string& interface,
                                                     const std::string& property)
{
	if (fBus == nullptr)
		return std::nullopt;
	sd_bus_error error = SD_BUS_ERROR_NULL;
	char* value = nullptr;
	int got = sd_bus_get_property_string(fBus, destination.c_str(), path.c_str(), interface.c_str(),
	                                     property.c_str(), &error, &value);
	sd_bus_error_free(&error);
	if (got < 0)
		return std::nullopt;
	// sd-bus allocates value only on success and leaves it to the caller, so it is copied and then
	// freed here, after the failure return.
	std::string text = value;
	free(value);
	return text;
}

std::vector<BusClient::Pixmap> BusClient::PixmapProperty(const std::string& destination,
                                                         const std::string& path,
                                                         const std::string& interface,
                                                         const std::string& property)
{
	std::vector<Pixmap> pixmaps;
	if (fBus == nullptr)
		return pixmaps;
	sd_bus_error error = SD_BUS_ERROR_NULL;
	sd_bus_message* reply = nullptr;
	if (sd_bus_get_property(fBus, destination.c_str(), path.c_str(), interface.c_str(), property.c_str(),
	                        &error, &reply, "a(iiay)") >= 0 &&
	    // The reply comes with its variant entered.
	    sd_bus_message_enter_container(reply, 'a', "(iiay)") > 0) {
		// Walks array, struct, then fields: two ints and a byte array for each picture. Entering
		// returns 0 once no struct is left.
		while (sd_bus_message_enter_container(reply, 'r', "iiay") > 0) {
			Pixmap pixmap;
			const void* bytes = nullptr;
			size_t size = 0;
			if (sd_bus_message_read(reply, "ii", &pixmap.width, &pixmap.height) > 0 &&
			    sd_bus_message_read_array(reply, 'y', &bytes, &size) >= 0) {
				const auto* first = static_cast<const uint8_t*>(bytes);
				// The bytes belong to the reply, so the pixmap takes its own copy before the reply
				// goes.
				pixmap.argb.assign(first, first + size);
				pixmaps.push_back(std::move(pixmap));
			}
			// The struct must be left before the next one in the array can be entered.
			sd_bus_message_exit_container(reply);
		}
	}
	sd_bus_message_unref(reply);
	sd_bus_error_free(&error);
	return pixmaps;
}

} // namespace acceptance
