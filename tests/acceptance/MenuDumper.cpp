#include "MenuDumper.h"

#include "BusClient.h"
#include "Eventually.h"

namespace acceptance {

std::optional<std::string> AwaitStatusNotifierItem(const Desktop& desktop, std::chrono::milliseconds timeout)
{
	BusClient bus(desktop.BusAddress());
	std::optional<std::string> found;
	Eventually(
	        [&] {
		        for (const std::string& name : bus.Names()) {
			        if (name.rfind("org.kde.StatusNotifierItem-", 0) == 0)
				        found = name;
		        }
		        return found.has_value();
	        },
	        timeout, 50ms);
	return found;
}

std::optional<std::string> DumpMenu(const Desktop& desktop, const std::string& busName)
{
	ProcessResult run = desktop.Run(
	        {"/usr/libexec/dbusmenu-dumper", "--dbus-name=" + busName, "--dbus-object=/MenuBar"}, 15s);
	if (!run.ExitedWith(0))
		return std::nullopt;
	return run.output;
}

} // namespace acceptance
