/*
 * Opens the session connection, and turns sd-bus's two forms of failure, an error reply and a
 * negative errno, into one text, in which the reply's own words win.
 */
#include "SdBus.h"

#include <cstring>

namespace DeskbarHost {

BusHandle OpenSessionBus(const char* description, std::string* error)
{
	sd_bus* bus = nullptr;
	int result = sd_bus_open_user_with_description(&bus, description);
	if (result < 0) {
		*error = std::strerror(-result);
		return nullptr;
	}
	return BusHandle(bus);
}

std::string BusErrorText(const sd_bus_error* error, int result)
{
	if (error != nullptr && sd_bus_error_is_set(error))
		return error->message != nullptr ? error->message : error->name;
	return std::strerror(result < 0 ? -result : result);
}

} // namespace DeskbarHost
