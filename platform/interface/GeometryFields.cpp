/*
 * Stores points and rectangles in messages as raw float arrays and reads them back. The typed
 * functions fix the order of the values, which each Add and Find pair must share, and leave the
 * copying and size check to the float helpers.
 */
#include <InterfacePrivate.h>

#include <Message.h>
#include <TypeConstants.h>

#include <cstring>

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
	// A field of the right type can still have another length; without this check the copy below
	// could read past its data.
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
	// On failure the caller's point stays untouched, so a default set beforehand survives.
	if (status == B_OK)
		*point = BPoint(values[0], values[1]);
	return status;
}

status_t AddRect(BMessage* message, const char* name, BRect rect)
{
	const float values[4] = {rect.left, rect.top, rect.right, rect.bottom};
	return AddFloats(message, name, B_RECT_TYPE, values, 4);
}

status_t FindRect(const BMessage* message, const char* name, BRect* rect)
{
	float values[4];
	status_t status = FindFloats(message, name, B_RECT_TYPE, values, 4);
	if (status == B_OK)
		*rect = BRect(values[0], values[1], values[2], values[3]);
	return status;
}

} // namespace BPrivate
