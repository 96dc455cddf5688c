// A point in a view's, a window's or the screen's coordinates; y grows downwards.
#pragma once

#include <SupportDefs.h>

class BRect;

class BPoint {
public:
	float x = 0;
	float y = 0;

	constexpr BPoint() = default;
	constexpr BPoint(float x, float y) : x(x), y(y) {}

	void Set(float newX, float newY)
	{
		x = newX;
		y = newY;
	}
	// Moves the point to the nearest place inside rect.
	void ConstrainTo(BRect rect);
	void PrintToStream() const;

	constexpr BPoint operator+(const BPoint& other) const { return BPoint(x + other.x, y + other.y); }
	constexpr BPoint operator-(const BPoint& other) const { return BPoint(x - other.x, y - other.y); }
	constexpr BPoint operator-() const { return BPoint(-x, -y); }
	BPoint& operator+=(const BPoint& other)
	{
		x += other.x;
		y += other.y;
		return *this;
	}
	BPoint& operator-=(const BPoint& other)
	{
		x -= other.x;
		y -= other.y;
		return *this;
	}
	constexpr bool operator==(const BPoint& other) const = default;
};

inline constexpr BPoint B_ORIGIN(0, 0);
