// The front ends. Those beside the text one are built only when their libraries are: a factory
// gives null, and Has... false, in a build without it.
#pragma once

#include <memory>

#include "FrontEnd.h"

namespace DeskbarHost {

// The event lines on standard output and the commands on standard input.
std::unique_ptr<FrontEnd> MakeTextFrontEnd(HostServices& services);

// The tray as a StatusNotifierItem in the desktop's panel, over the session bus.
bool HasDesktopTray();
std::unique_ptr<FrontEnd> MakeDesktopTray(HostServices& services);

// The windows, menus and the tray's icon on the X display.
bool HasDisplay();
std::unique_ptr<FrontEnd> MakeDisplay(HostServices& services);

// The tray, its menus and the windows drawn in the terminal on standard input and output.
bool HasTerminal();
std::unique_ptr<FrontEnd> MakeTerminal(HostServices& services);

} // namespace DeskbarHost
