// This build has no X display front end.
#include "FrontEndFactory.h"

namespace DeskbarHost {

bool HasDisplay()
{
	return false;
}

std::unique_ptr<FrontEnd> MakeDisplay(HostServices&)
{
	return nullptr;
}

} // namespace DeskbarHost
