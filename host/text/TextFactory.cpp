/*
 * Makes the text front end, with standard input as its command source.
 */
#include <unistd.h>

#include "FrontEndFactory.h"
#include "TextFrontEnd.h"

namespace DeskbarHost {

std::unique_ptr<FrontEnd> MakeTextFrontEnd(HostServices& services)
{
	return std::make_unique<TextFrontEnd>(services, STDIN_FILENO);
}

} // namespace DeskbarHost
