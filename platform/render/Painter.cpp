/*
 * Writes and blends pixels in a buffer of four bytes per pixel. FillRect and DrawBitmap cut their
 * target down to a Span with Clip, then hand each pixel of it to BlendPixel; StrokeRect is four
 * such fills. The clipping is what keeps writes inside the buffer, as At and BlendPixel check no
 * bounds themselves.
 */
#include <Painter.h>

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

uint8 Mix(uint8 source, uint8 destination, uint8 alpha)
{
	// Adding 127 rounds to nearest: 255 over 0 at alpha 128 gives 32767 / 255 = 128. Alpha 0
	// returns the destination exactly and 255 the source.
	return uint8((source * alpha + destination * (255 - alpha) + 127) / 255);
}

// The pixels of rect that lie inside clip and the buffer, as whole-pixel bounds [x0, x1) by [y0, y1).
struct Span {
	int32 x0, y0, x1, y1;
	bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

Span Clip(const FrameBuffer& buffer, BRect rect, BRect clip)
{
	BRect r = rect & clip & buffer.Bounds();
	if (!r.IsValid())
		return Span{0, 0, 0, 0};
	// Only whole coordinates inside the rectangle count: 1.5 to 4.2 gives x0 = 2 and x1 = 5, so
	// columns 2, 3 and 4. From 1.2 to 1.8 both are 2 and the span is empty.
	return Span{int32(std::ceil(r.left)), int32(std::ceil(r.top)), int32(std::floor(r.right)) + 1,
	            int32(std::floor(r.bottom)) + 1};
}

uint8* At(FrameBuffer& buffer, int32 x, int32 y)
{
	return buffer.bits.data() + (size_t(y) * size_t(buffer.width) + size_t(x)) * 4;
}

} // namespace

void FrameBuffer::Resize(int32 newWidth, int32 newHeight)
{
	width = std::max<int32>(0, newWidth);
	height = std::max<int32>(0, newHeight);
	// Clears every pixel to zero; the old picture does not survive a resize.
	bits.assign(size_t(width) * size_t(height) * 4, 0);
}

rgb_color FrameBuffer::PixelAt(int32 x, int32 y) const
{
	if (x < 0 || y < 0 || x >= width || y >= height)
		return B_TRANSPARENT_COLOR;
	const uint8* p = bits.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
	return make_color(p[2], p[1], p[0], p[3]);
}

void BlendPixel(drawing_mode mode, rgb_color source, bool transparent, uint8* d)
{
	switch (mode) {
	// Copy ignores `transparent` and overwrites the alpha as well, so a transparent source erases
	// what was there.
	case B_OP_COPY:
		d[0] = source.blue;
		d[1] = source.green;
		d[2] = source.red;
		d[3] = source.alpha;
		return;
	case B_OP_INVERT:
		if (transparent)
			return;
		d[0] = uint8(255 - d[0]);
		d[1] = uint8(255 - d[1]);
		d[2] = uint8(255 - d[2]);
		return;
	case B_OP_OVER:
	case B_OP_ALPHA:
	default: {
		if (transparent || source.alpha == 0)
			return;
		uint8 a = source.alpha;
		d[0] = Mix(source.blue, d[0], a);
		d[1] = Mix(source.green, d[1], a);
		d[2] = Mix(source.red, d[2], a);
		// Coverage adds up as in "source over destination".
		d[3] = uint8(a + (d[3] * (255 - a) + 127) / 255);
		return;
	}
	}
}

void FillRect(FrameBuffer& buffer, BRect rect, BRect clip, rgb_color color, drawing_mode mode)
{
	Span s = Clip(buffer, rect, clip);
	bool transparent = color.alpha == 0;
	for (int32 y = s.y0; y < s.y1; y++) {
		for (int32 x = s.x0; x < s.x1; x++)
			BlendPixel(mode, color, transparent, At(buffer, x, y));
	}
}

void DrawBitmap(FrameBuffer& buffer, const BBitmap& bitmap, BPoint leftTop, BRect clip, drawing_mode mode)
{
	if (!bitmap.IsValid())
		return;
	// Bitmaps land on whole pixels.
	int32 originX = int32(std::lround(leftTop.x));
	int32 originY = int32(std::lround(leftTop.y));
	int32 width = bitmap.Bounds().IntegerWidth();
	int32 height = bitmap.Bounds().IntegerHeight();
	Span s = Clip(
	        buffer,
	        BRect(float(originX), float(originY), float(originX + width - 1), float(originY + height - 1)),
	        clip);
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	const color_map* map = system_colors();
	for (int32 y = s.y0; y < s.y1; y++) {
		// The span starts no higher or further left than the origin, so the row and column offsets
		// are never negative.
		const uint8* row = bits + size_t(y - originY) * size_t(bitmap.BytesPerRow());
		for (int32 x = s.x0; x < s.x1; x++) {
			int32 column = x - originX;
			rgb_color source;
			bool transparent;
			if (bitmap.ColorSpace() == B_CMAP8) {
				uint8 index = row[column];
				source = map->color_list[index];
				// Transparency goes by the index, not by the colour that the map gives for it.
				transparent = index == B_TRANSPARENT_MAGIC_CMAP8;
			} else {
				const uint8* p = row + size_t(column) * 4;
				// In B_RGB32 the fourth byte is not read as alpha; such pixels are opaque.
				uint8 alpha = bitmap.ColorSpace() == B_RGB32 ? 255 : p[3];
				source = make_color(p[2], p[1], p[0], alpha);
				transparent = alpha == 0;
			}
			BlendPixel(mode, source, transparent, At(buffer, x, y));
		}
	}
}

// The sides need whole coordinates: one at 4.5 covers no pixel and is not drawn. Corners are
// filled twice, which a copy leaves unchanged.
void StrokeRect(FrameBuffer& buffer, BRect r, BRect clip, rgb_color color)
{
	FillRect(buffer, BRect(r.left, r.top, r.right, r.top), clip, color, B_OP_COPY);
	FillRect(buffer, BRect(r.left, r.bottom, r.right, r.bottom), clip, color, B_OP_COPY);
	FillRect(buffer, BRect(r.left, r.top, r.left, r.bottom), clip, color, B_OP_COPY);
	FillRect(buffer, BRect(r.right, r.top, r.right, r.bottom), clip, color, B_OP_COPY);
}

} // namespace BPrivate
