// This build has no terminal front end.
#include "FrontEndFactory.h"

namespace DeskbarHost {

bool HasTerminal()
{
	return false;
}

std::unique_ptr<FrontEnd> MakeTerminal(HostServices&)
{
	return nullptr;
}

} // namespace DeskbarHost
