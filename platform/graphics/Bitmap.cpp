/*
 * Stores off-screen pixels in one contiguous byte buffer and reads them back as colours. The
 * constructor settles the format, row length and status; a refused bitmap keeps an empty buffer,
 * so the accessors check the status or the emptiness before touching memory.
 */
#include <Bitmap.h>

#include <algorithm>
#include <cstring>

namespace {

int32 BytesPerPixel(color_space space)
{
	switch (space) {
	case B_CMAP8:
		return 1;
	case B_RGB32:
	case B_RGBA32:
		return 4;
	default:
		return 0;
	}
}

} // namespace

BBitmap::BBitmap(BRect bounds, color_space space, bool /*acceptsViews*/, bool /*needsContiguous*/)
    : fBounds(bounds), fSpace(space)
{
	int32 pixelBytes = BytesPerPixel(space);
	int32 width = bounds.IntegerWidth();
	int32 height = bounds.IntegerHeight();
	// A bitmap large enough to overflow the row arithmetic is refused rather than half-made.
	if (pixelBytes == 0 || !bounds.IsValid() || width > (1 << 14) || height > (1 << 14)) {
		fStatus = B_BAD_VALUE;
		return;
	}
	// Rounds each row up to 4 bytes: five B_CMAP8 pixels take (5 + 3) & ~3 = 8. With both sides at
	// most 16384, the largest buffer is 2^30 bytes, which still fits BitsLength()'s int32.
	fBytesPerRow = (width * pixelBytes + 3) & ~3;
	fBits.assign(size_t(fBytesPerRow) * size_t(height), space == B_CMAP8 ? B_TRANSPARENT_MAGIC_CMAP8 : 0);
	fStatus = B_OK;
}

BBitmap::~BBitmap() = default;

void* BBitmap::Bits()
{
	return fBits.empty() ? nullptr : fBits.data();
}

const void* BBitmap::Bits() const
{
	return fBits.empty() ? nullptr : fBits.data();
}

status_t BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
	if (fStatus != B_OK)
		return fStatus;
	if (data == nullptr || length < 0 || offset < 0 || space != fSpace)
		return B_BAD_VALUE;
	if (offset >= BitsLength())
		return B_OK;
	// Comparing with the room left avoids forming offset + length, which could overflow.
	int32 count = std::min(length, BitsLength() - offset);
	std::memcpy(fBits.data() + offset, data, size_t(count));
	return B_OK;
}

rgb_color BBitmap::ColorAt(int32 x, int32 y) const
{
	if (fStatus != B_OK || x < 0 || y < 0 || x >= fBounds.IntegerWidth() || y >= fBounds.IntegerHeight())
		return B_TRANSPARENT_COLOR;
	const uint8* row = fBits.data() + size_t(y) * size_t(fBytesPerRow);
	if (fSpace == B_CMAP8)
		return system_colors()->color_list[row[x]];
	// Memory order is blue, green, red, alpha; B_RGB32's fourth byte is ignored.
	const uint8* p = row + size_t(x) * 4;
	return make_color(p[2], p[1], p[0], fSpace == B_RGB32 ? 255 : p[3]);
}
