/*
 * Clamps and prints points, and stores groups of floats as raw message data. AddPoint and
 * FindPoint go through the float helpers, which fix the layout as consecutive floats under a given
 * type code.
 */
#include <Point.h>

#include <InterfacePrivate.h>
#include <Message.h>
#include <Rect.h>
#include <TypeConstants.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

void BPoint::ConstrainTo(BRect rect)
{
	// std::clamp needs its lower bound not to exceed the upper one; the max provides that, so a
	// rectangle from 10 to 5 puts x at 10.
	x = std::clamp(x, rect.left, std::max(rect.left, rect.right));
	y = std::clamp(y, rect.top, std::max(rect.top, rect.bottom));
}

void BPoint::PrintToStream() const
{
	std::printf("BPoint(x:%.1f, y:%.1f)\n", x, y);
}

namespace BPrivate {

status_t AddFloats(BMessage* message, const char* name, type_code type, const float* values, size_t count)
{
	return message->AddData(name, type, values, ssize_t(count * sizeof(float)));
}

status_t FindFloats(const BMessage* message, const char* name, type_code type, float* values, size_t count)
{
	const void* data = nullptr;
	ssize_t size = 0;
	status_t status = message->FindData(name, type, &data, &size);
	if (status != B_OK)
		return status;
	// The size must match exactly, or the copy below could read past the stored data.
	if (size != ssize_t(count * sizeof(float)))
		return B_BAD_DATA;
	std::memcpy(values, data, count * sizeof(float));
	return B_OK;
}

status_t AddPoint(BMessage* message, const char* name, BPoint point)
{
	const float values[2] = {point.x, point.y};
	return AddFloats(message, name, B_POINT_TYPE, values, 2);
}

status_t FindPoint(const BMessage* message, const char* name, BPoint* point)
{
	float values[2];
	status_t status = FindFloats(message, name, B_POINT_TYPE, values, 2);
	// On failure the caller's point keeps its value.
	if (status == B_OK)
		*point = BPoint(values[0], values[1]);
	return status;
}

} // namespace BPrivate
