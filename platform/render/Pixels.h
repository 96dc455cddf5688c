// A copy of a picture as the renderer makes it and a host reads it from a window: B_RGBA32, bytes
// in the order blue, green, red, alpha, 4 * width bytes per row, rows from the top.
#pragma once

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <vector>

namespace BPrivate {

struct Pixels {
	int32 width = 0;
	int32 height = 0;
	std::vector<uint8> bits;

	// B_TRANSPARENT_COLOR outside the picture.
	rgb_color At(int32 x, int32 y) const;
};

} // namespace BPrivate
