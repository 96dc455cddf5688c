// The reference dbusmenu client, libdbusmenu-glib's dbusmenu-dumper, reading a tray item's menu
// from the desktop's bus as a panel built on that library reads it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Deadlines.h"
#include "Desktop.h"

namespace acceptance {

// The bus name of the first StatusNotifierItem on the desktop's bus, once there is one.
std::optional<std::string> AwaitStatusNotifierItem(const Desktop& desktop,
                                                   std::chrono::milliseconds timeout = kAnswerDeadline);

// What the dumper prints for the menu at /MenuBar of `busName`; nullopt when it fails.
std::optional<std::string> DumpMenu(const Desktop& desktop, const std::string& busName);
// The labels in such a print, in its order (depth first, submenus included).
std::vector<std::string> DumpedLabels(const std::string& dump);

} // namespace acceptance
