// This build has the desktop tray.
#include "DesktopTray.h"
#include "FrontEndFactory.h"

namespace DeskbarHost {

bool HasDesktopTray()
{
	return true;
}

std::unique_ptr<FrontEnd> MakeDesktopTray(HostServices& services)
{
	return std::make_unique<DesktopTray>(services);
}

} // namespace DeskbarHost
