// A rectangle with inclusive edges, as on the platform: (0, 0)-(15, 15) covers 16 by 16 pixels,
// and Width() of that rectangle is 15. A rectangle whose right lies left of its left (or whose
// bottom lies above its top) is invalid and contains nothing.
#pragma once

#include <Point.h>
#include <SupportDefs.h>

class BRect {
public:
	float left = 0;
	float top = 0;
	float right = -1;
	float bottom = -1;

	// An invalid rectangle.
	constexpr BRect() = default;
	constexpr BRect(float left, float top, float right, float bottom)
	    : left(left), top(top), right(right), bottom(bottom)
	{
	}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
	    : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y)
	{
	}

	void Set(float l, float t, float r, float b)
	{
		left = l;
		top = t;
		right = r;
		bottom = b;
	}

	constexpr float Width() const { return right - left; }
	constexpr float Height() const { return bottom - top; }
	// Whole pixels covered across and down (Width() + 1, at least 0).
	int32 IntegerWidth() const;
	int32 IntegerHeight() const;
	constexpr bool IsValid() const { return left <= right && top <= bottom; }

	constexpr BPoint LeftTop() const { return BPoint(left, top); }
	constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
	constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
	constexpr BPoint RightTop() const { return BPoint(right, top); }

	bool Contains(BPoint point) const;
	bool Contains(BRect other) const;
	bool Intersects(BRect other) const;

	BRect& OffsetBy(float dx, float dy);
	BRect& OffsetBy(BPoint delta) { return OffsetBy(delta.x, delta.y); }
	BRect& OffsetTo(float x, float y);
	BRect& OffsetTo(BPoint point) { return OffsetTo(point.x, point.y); }
	BRect& InsetBy(float dx, float dy);
	BRect OffsetByCopy(float dx, float dy) const;
	BRect OffsetToCopy(float x, float y) const;
	BRect InsetByCopy(float dx, float dy) const;

	// Intersection (invalid when they do not meet) and the smallest rectangle holding both.
	BRect operator&(BRect other) const;
	BRect operator|(BRect other) const;
	constexpr bool operator==(const BRect& other) const = default;

	void PrintToStream() const;
};
