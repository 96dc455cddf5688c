#include "XvfbDisplay.h"
#include "Deadlines.h"

#include <algorithm>
#include <cctype>

namespace acceptance {

// The server writes its display's number, a line of digits, on the descriptor -displayfd names,
// once it accepts connections; its complaints share the pipe.
XvfbDisplay::XvfbDisplay(const Environment& environment, const std::string& screen)
    : fServer("Xvfb", environment,
              {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"})
{
	std::optional<std::string> number = fServer.Process().NextLine(
	        [](const std::string& line) {
		        return !line.empty() &&
		               std::all_of(line.begin(), line.end(), [](char c) { return std::isdigit(c) != 0; });
	        },
	        kStartDeadline);
	if (number)
		fName = ":" + *number;
}

testing::AssertionResult XvfbDisplay::Started() const
{
	if (!fName.empty())
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "Xvfb named no display: " << fServer.Log();
}

} // namespace acceptance
