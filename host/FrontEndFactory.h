// The front ends beside the text one, each built only when its libraries are: a factory gives
// null, and Has... false, in a build without it.
#pragma once

#include <memory>

#include "FrontEnd.h"

namespace DeskbarHost {

// The tray as a StatusNotifierItem in the desktop's panel, over the session bus.
bool HasDesktopTray();
std::unique_ptr<FrontEnd> MakeDesktopTray(HostServices& services);

// The windows, menus and the tray's icon on the X display.
bool HasDisplay();
std::unique_ptr<FrontEnd> MakeDisplay(HostServices& services);

} // namespace DeskbarHost
