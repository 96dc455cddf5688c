// Internal to the interface kit: pixel operations on a window's frame buffer. Not for
// applications; the host reads frame buffers through InterfaceHost.h.
#pragma once

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Rect.h>

#include <vector>

namespace BPrivate {

// A B_RGBA32 picture (memory order blue, green, red, alpha), 4 * width bytes per row.
struct FrameBuffer {
	int32 width = 0;
	int32 height = 0;
	std::vector<uint8> bits;

	void Resize(int32 newWidth, int32 newHeight);
	rgb_color PixelAt(int32 x, int32 y) const;
	// The whole buffer as a rectangle, (0, 0)-(width - 1, height - 1).
	BRect Bounds() const { return BRect(0, 0, float(width - 1), float(height - 1)); }
};

// Combines one source pixel with one destination pixel (four bytes in buffer order) in `mode`.
// `transparent` marks a source pixel that B_OP_OVER, B_OP_ALPHA and B_OP_INVERT leave out.
void BlendPixel(drawing_mode mode, rgb_color source, bool transparent, uint8* destination);

// Both draw in buffer coordinates and touch only pixels inside `clip` and the buffer.
void FillRect(FrameBuffer& buffer, BRect rect, BRect clip, rgb_color color, drawing_mode mode);
void DrawBitmap(FrameBuffer& buffer, const BBitmap& bitmap, BPoint leftTop, BRect clip, drawing_mode mode);
// A one-pixel frame along the inside of rect.
void StrokeRect(FrameBuffer& buffer, BRect rect, BRect clip, rgb_color color);

} // namespace BPrivate
