// Counts the presses of a double or triple click on the display, as desktops do: a press of the
// same button on the same window, soon after the last one and close to it, adds one to the
// count; any other press starts again at 1. Used by the display's thread alone.
#pragma once

#include <X11/Xlib.h>

namespace DeskbarHost {

class ClickCounter {
public:
	// The usual double-click time and distance of X desktops (GTK's and Qt's defaults).
	static constexpr Time kInterval = 400;
	static constexpr int kDistance = 4;

	// The count of this press: 1, 2 for the second of a double click, 3 ...
	int Press(const XButtonEvent& press);

private:
	::Window fWindow = 0;
	unsigned int fButton = 0;
	Time fTime = 0;
	int fX = 0;
	int fY = 0;
	int fCount = 0;
};

} // namespace DeskbarHost
