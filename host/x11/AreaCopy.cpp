/*
 * Compares each pixel of the wanted area with the copy kept from the last call, stores those that
 * differ, and grows a box around them. The caller then has to send only that box.
 */
#include "AreaCopy.h"

#include <algorithm>
#include <cstring>

namespace DeskbarHost {

PixelBox CopyArea(const BPrivate::Pixels& pixels, int left, int top, int width, int height, bool premultiply,
                  bool whole, std::vector<uint8>& kept)
{
	// Starts inside out, so the first stored pixel sets all four edges and an untouched box shows
	// as right < left.
	int boxLeft = width, boxTop = height, boxRight = -1, boxBottom = -1;
	for (int y = 0; y < height; y++) {
		uint8* row = kept.data() + size_t(y) * size_t(width) * 4;
		int sy = top + y;
		for (int x = 0; x < width; x++) {
			int sx = left + x;
			uint8 pixel[4] = {0, 0, 0, 0};
			if (sx >= 0 && sy >= 0 && sx < pixels.width && sy < pixels.height)
				std::memcpy(pixel, pixels.bits.data() + (size_t(sy) * size_t(pixels.width) + size_t(sx)) * 4,
				            4);
			if (premultiply) {
				// Rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
				for (int c = 0; c < 3; c++)
					pixel[c] = uint8((pixel[c] * pixel[3] + 127) / 255);
			}
			if (!whole && std::memcmp(row + size_t(x) * 4, pixel, 4) == 0)
				continue;
			std::memcpy(row + size_t(x) * 4, pixel, 4);
			boxLeft = std::min(boxLeft, x);
			boxRight = std::max(boxRight, x);
			boxTop = std::min(boxTop, y);
			boxBottom = std::max(boxBottom, y);
		}
	}
	if (boxRight < boxLeft)
		return PixelBox{};
	return PixelBox{boxLeft, boxTop, boxRight - boxLeft + 1, boxBottom - boxTop + 1};
}

} // namespace DeskbarHost
