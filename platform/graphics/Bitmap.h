// An off-screen picture in a colour space of its own, drawn into views with BView::DrawBitmap.
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <vector>

class BBitmap {
public:
	// The bitmap covers `bounds` (inclusive edges, normally with its left-top at the origin) and
	// starts fully transparent: every pixel is B_TRANSPARENT_MAGIC_CMAP8 in B_CMAP8 and all bytes
	// 0 in B_RGBA32/B_RGB32. Rows are padded to a multiple of 4 bytes. `acceptsViews` is kept but
	// no views can be drawn off-screen here; `needsContiguous` changes nothing (memory is always
	// contiguous). An unsupported colour space or invalid bounds leave InitCheck() at B_BAD_VALUE.
	BBitmap(BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
	virtual ~BBitmap();
	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

	status_t InitCheck() const { return fStatus; }
	bool IsValid() const { return fStatus == B_OK; }

	// The pixels, owned by the bitmap and valid until it is destroyed; null when not valid.
	void* Bits();
	const void* Bits() const;
	int32 BitsLength() const { return int32(fBits.size()); }
	int32 BytesPerRow() const { return fBytesPerRow; }
	BRect Bounds() const { return fBounds; }
	color_space ColorSpace() const { return fSpace; }

	// Copies `length` bytes of `data`, in `space`, into the bits from byte `offset` on. Only the
	// bitmap's own colour space is accepted (no conversion); what runs past the end is cut off.
	status_t SetBits(const void* data, int32 length, int32 offset, color_space space);

	// The colour of the pixel in column x and row y, counted from the left-top of the bounds;
	// B_TRANSPARENT_COLOR outside.
	rgb_color ColorAt(int32 x, int32 y) const;

private:
	BRect fBounds;
	color_space fSpace;
	int32 fBytesPerRow = 0;
	status_t fStatus = B_NO_INIT;
	std::vector<uint8> fBits;
};
