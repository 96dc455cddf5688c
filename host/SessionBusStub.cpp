// This build has no desktop tray.
#include "FrontEndFactory.h"

namespace DeskbarHost {

bool HasDesktopTray()
{
	return false;
}

std::unique_ptr<FrontEnd> MakeDesktopTray(HostServices&)
{
	return nullptr;
}

} // namespace DeskbarHost
