/*
 * Clamps a point into a rectangle, using left or top where that axis is inverted, and prints
 * points.
 */
#include <Point.h>

#include <Rect.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

void BPoint::ConstrainTo(BRect rect)
{
	x = std::clamp(x, rect.left, std::max(rect.left, rect.right));
	y = std::clamp(y, rect.top, std::max(rect.top, rect.bottom));
}

void BPoint::PrintToStream() const
{
	std::printf("BPoint(x:%.1f, y:%.1f)\n", x, y);
}
