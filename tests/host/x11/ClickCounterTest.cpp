// How presses on the display add up to double and triple clicks.
#include <gtest/gtest.h>

#include "x11/ClickCounter.h"

namespace {

using DeskbarHost::ClickCounter;

XButtonEvent PressAt(Time time, int x, int y, unsigned int button = Button1, ::Window window = 7)
{
	// Zeroed first, so that two presses differ only in what the caller passes.
	XButtonEvent press = {};
	press.type = ButtonPress;
	press.window = window;
	press.button = button;
	press.time = time;
	press.x = x;
	press.y = y;
	return press;
}

TEST(ClickCounterTest, PressesSoonAndCloseCountUpAndAnyOtherStartsAgain)
{
	struct Case {
		const char* what;
		XButtonEvent second;
		int want;
	} cases[] = {
	        {"at once on the same spot", PressAt(1100, 10, 10), 2},
	        {"within the time and the distance", PressAt(1000 + ClickCounter::kInterval, 14, 6), 2},
	        {"too late", PressAt(1001 + ClickCounter::kInterval, 10, 10), 1},
	        {"too far", PressAt(1100, 15, 10), 1},
	        {"another button", PressAt(1100, 10, 10, Button2), 1},
	        {"another window", PressAt(1100, 10, 10, Button1, 8), 1},
	};
	// Each second press is measured against one at time 1000 on (10, 10). Four pixels off on both
	// axes, at (14, 6), still counts; five on one axis, at (15, 10), doesn't.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// A new counter for each case, so no count carries over.
		ClickCounter counter;
		EXPECT_EQ(counter.Press(PressAt(1000, 10, 10)), 1);
		EXPECT_EQ(counter.Press(c.second), c.want);
	}

	// A third press makes a triple click; the server's clock may wrap round meanwhile.
	ClickCounter counter;
	Time nearTheEnd = 0xffffffff - 100;
	EXPECT_EQ(counter.Press(PressAt(nearTheEnd, 3, 3)), 1);
	EXPECT_EQ(counter.Press(PressAt(nearTheEnd + 150, 3, 3)), 2);
	// Cut to 32 bits, 0xffffffff - 100 + 300 becomes 199: a smaller number than the press before,
	// yet a later time.
	EXPECT_EQ(counter.Press(PressAt((nearTheEnd + 300) & 0xffffffff, 3, 3)), 3);
	// A full second later, at 1199, the count starts again.
	EXPECT_EQ(counter.Press(PressAt(((nearTheEnd + 300) & 0xffffffff) + 1000, 3, 3)), 1);
}

} // namespace
