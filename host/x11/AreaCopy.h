// The part of a view's picture that the display shows in one place (a window, the tray's icon),
// kept as it was last sent, so that a new picture sends only the box in which it differs.
#pragma once

#include <Pixels.h>
#include <SupportDefs.h>

#include <vector>

namespace DeskbarHost {

struct PixelBox {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;

	bool Empty() const { return width <= 0 || height <= 0; }
};

// Copies the `width` by `height` area of `pixels` whose top left is (left, top) into `kept` (4 *
// width bytes a row, sized by the caller), transparent where the area leaves the picture, its
// colours premultiplied by its alpha when `premultiply`. The box of the pixels that changed in
// `kept`: all of those that differ, or every pixel when `whole`.
PixelBox CopyArea(const BPrivate::Pixels& pixels, int left, int top, int width, int height, bool premultiply,
                  bool whole, std::vector<uint8>& kept);

} // namespace DeskbarHost
