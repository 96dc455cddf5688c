// This build has the terminal front end.
#include <unistd.h>

#include "FrontEndFactory.h"
#include "TerminalFrontEnd.h"

namespace DeskbarHost {

bool HasTerminal()
{
	return true;
}

std::unique_ptr<FrontEnd> MakeTerminal(HostServices& services)
{
	return std::make_unique<TerminalFrontEnd>(services, STDIN_FILENO, STDOUT_FILENO);
}

} // namespace DeskbarHost
