/*
 * Reads single pixels of a finished picture, swapping the stored blue-first bytes into an
 * rgb_color.
 */
#include <Pixels.h>

namespace BPrivate {

rgb_color Pixels::At(int32 x, int32 y) const
{
	if (x < 0 || y < 0 || x >= width || y >= height)
		return B_TRANSPARENT_COLOR;
	const uint8* p = bits.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
	return make_color(p[2], p[1], p[0], p[3]);
}

} // namespace BPrivate
