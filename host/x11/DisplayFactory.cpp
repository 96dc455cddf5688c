// This build has the X display front end.
#include "FrontEndFactory.h"

#include "DisplayFrontEnd.h"

namespace DeskbarHost {

bool HasDisplay()
{
	return true;
}

std::unique_ptr<FrontEnd> MakeDisplay(HostServices& services)
{
	return std::make_unique<DisplayFrontEnd>(services);
}

} // namespace DeskbarHost
