// Notifications as a notification server lists them (dunstctl history, makoctl list: both print
// GVariant dictionaries as JSON).
#pragma once

#include <string>
#include <vector>

namespace acceptance {

struct ServerNotification {
	std::string appName;
	std::string summary;
	std::string body;
};

// The notifications in such a listing, in its order; `appKey` is the server's name for the
// application's field ("appname", "app-name").
std::vector<ServerNotification> ParseNotifications(const std::string& json, const std::string& appKey);

} // namespace acceptance
