// The way a picture reaches X windows: rectangles of a B_RGBA32 picture of one size, put at the
// same places in a window. Where the server shares our memory (MIT-SHM, on this machine, with the
// kit's pixel layout) they go through one segment and only a short request crosses the
// connection; elsewhere they go as core PutImage requests. Used by window mirrors and pop-up
// menus alike; owned and used by the display's thread alone. The segment goes with the image,
// and with the process should that end first.
#pragma once

#include <cstdint>
#include <vector>

#include "XConnection.h"

#include <X11/extensions/XShm.h>

namespace DeskbarHost {

struct ImageArea {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;
};

class SharedImage {
public:
	// For pictures of width by height pixels on `x`, which outlives the image.
	SharedImage(XConnection& x, int width, int height);
	~SharedImage();
	SharedImage(const SharedImage&) = delete;
	SharedImage& operator=(const SharedImage&) = delete;

	// Whether the pixels go through shared memory.
	bool Shared() const { return fAttached; }

	// Puts each area of `bits` (the whole picture, `stride` bytes a row) at the same place in
	// `window`, clipped to the picture. The bits may change as soon as it returns; the requests
	// are flushed, and the server may still be reading the segment, which the next Put waits for.
	void Put(::Window window, const uint8_t* bits, int stride, const std::vector<ImageArea>& areas);

private:
	bool Attach();
	void Detach();

	XConnection& fX;
	const int fWidth;
	const int fHeight;
	XImage* fImage = nullptr;
	XShmSegmentInfo fSegment = {};
	bool fAttached = false;
	// Whether requests that read the segment may not have been carried out yet.
	bool fInFlight = false;
};

} // namespace DeskbarHost
