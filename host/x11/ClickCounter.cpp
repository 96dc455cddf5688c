#include "ClickCounter.h"

#include <cstdlib>

namespace DeskbarHost {

int ClickCounter::Press(const XButtonEvent& press)
{
	// The server's clock is 32 bits of milliseconds and wraps; the difference still holds.
	Time since = (press.time - fTime) & 0xffffffff;
	bool again = fCount > 0 && press.window == fWindow && press.button == fButton && since <= kInterval &&
	             std::abs(press.x - fX) <= kDistance && std::abs(press.y - fY) <= kDistance;
	fCount = again ? fCount + 1 : 1;
	fWindow = press.window;
	fButton = press.button;
	fTime = press.time;
	fX = press.x;
	fY = press.y;
	return fCount;
}

} // namespace DeskbarHost
