/*
 * Does the arithmetic of rectangles whose edges are inclusive. The moving and insetting methods
 * change the rectangle and return it for chaining, while the Copy variants run them on a copy.
 * Nothing here repairs an inverted result; callers test IsValid().
 */
#include <Rect.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

int32 BRect::IntegerWidth() const
{
	// Edges 0 and 15 give 16 pixels, 0 and 15.5 give 17, and the default 0 and -1 give 0.
	return std::max<int32>(0, int32(std::ceil(right - left)) + 1);
}

int32 BRect::IntegerHeight() const
{
	return std::max<int32>(0, int32(std::ceil(bottom - top)) + 1);
}

bool BRect::Contains(BPoint point) const
{
	return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
}

bool BRect::Contains(BRect other) const
{
	return IsValid() && other.IsValid() && other.left >= left && other.right <= right && other.top >= top &&
	       other.bottom <= bottom;
}

bool BRect::Intersects(BRect other) const
{
	// Rectangles that share just an edge do intersect, since the overlap then has left == right,
	// which is valid.
	return IsValid() && other.IsValid() && (*this & other).IsValid();
}

BRect& BRect::OffsetBy(float dx, float dy)
{
	left += dx;
	right += dx;
	top += dy;
	bottom += dy;
	return *this;
}

BRect& BRect::OffsetTo(float x, float y)
{
	// The far edges move first because they need the old left and top.
	right += x - left;
	bottom += y - top;
	left = x;
	top = y;
	return *this;
}

BRect& BRect::InsetBy(float dx, float dy)
{
	left += dx;
	right -= dx;
	top += dy;
	bottom -= dy;
	return *this;
}

BRect BRect::OffsetByCopy(float dx, float dy) const
{
	BRect copy = *this;
	return copy.OffsetBy(dx, dy);
}

BRect BRect::OffsetToCopy(float x, float y) const
{
	BRect copy = *this;
	return copy.OffsetTo(x, y);
}

BRect BRect::InsetByCopy(float dx, float dy) const
{
	BRect copy = *this;
	return copy.InsetBy(dx, dy);
}

BRect BRect::operator&(BRect other) const
{
	return BRect(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
	             std::min(bottom, other.bottom));
}

BRect BRect::operator|(BRect other) const
{
	return BRect(std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
	             std::max(bottom, other.bottom));
}

void BRect::PrintToStream() const
{
	std::printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
}
