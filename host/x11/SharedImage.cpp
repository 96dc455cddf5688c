#include "SharedImage.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace DeskbarHost {

SharedImage::SharedImage(XConnection& x, int width, int height) : fX(x), fWidth(width), fHeight(height)
{
	if (!fX.Lost() && fX.HasShm() && fX.DirectPixels() && !Attach())
		Detach();
}

SharedImage::~SharedImage()
{
	Detach();
}

void SharedImage::Put(::Window window, const uint8_t* bits, int stride, const std::vector<ImageArea>& areas)
{
	if (fX.Lost())
		return;
	Display* display = fX.display();
	if (fAttached && fInFlight) {
		// The segment is about to be written again: the server must be done reading it. By the
		// next change it nearly always is, and this costs one round trip.
		XSync(display, False);
		fInFlight = false;
	}
	for (const ImageArea& area : areas) {
		int x = std::max(0, area.x);
		int y = std::max(0, area.y);
		int w = std::min(area.x + area.width, fWidth) - x;
		int h = std::min(area.y + area.height, fHeight) - y;
		if (w <= 0 || h <= 0)
			continue;
		if (!fAttached) {
			fX.PutPixels(window, bits, stride, x, y, x, y, w, h);
			continue;
		}
		for (int row = y; row < y + h; row++) {
			std::memcpy(fImage->data + size_t(row) * size_t(fImage->bytes_per_line) + size_t(x) * 4,
			            bits + size_t(row) * size_t(stride) + size_t(x) * 4, size_t(w) * 4);
		}
		XShmPutImage(display, window, fX.Gc(), fImage, x, y, x, y, unsigned(w), unsigned(h), False);
		fInFlight = true;
	}
	XFlush(display);
}

bool SharedImage::Attach()
{
	Display* display = fX.display();
	fSegment.shmid = -1;
	fImage = XShmCreateImage(display, fX.visual(), unsigned(fX.Depth()), ZPixmap, nullptr, &fSegment,
	                         unsigned(fWidth), unsigned(fHeight));
	if (fImage == nullptr)
		return false;
	fSegment.shmid = shmget(IPC_PRIVATE, size_t(fImage->bytes_per_line) * size_t(fHeight), IPC_CREAT | 0600);
	if (fSegment.shmid < 0)
		return false;
	void* address = shmat(fSegment.shmid, nullptr, 0);
	// Marked for removal at once, the segment goes by itself once both sides have let go, even
	// after a crash.
	shmctl(fSegment.shmid, IPC_RMID, nullptr);
	if (address == reinterpret_cast<void*>(-1))
		return false;
	fSegment.shmaddr = fImage->data = static_cast<char*>(address);
	fSegment.readOnly = False;
	unsigned long errors = XConnection::Errors();
	fAttached = XShmAttach(display, &fSegment) != 0;
	// A server that cannot share our memory (one on another machine) refuses the segment only
	// when the request reaches it.
	XSync(display, False);
	if (XConnection::Errors() != errors)
		fAttached = false;
	return fAttached;
}

void SharedImage::Detach()
{
	if (fImage == nullptr)
		return;
	// The server's detach comes after every put that reads the segment, so nothing waits here.
	if (fAttached && !fX.Lost())
		XShmDetach(fX.display(), &fSegment);
	fAttached = false;
	if (fSegment.shmaddr != nullptr)
		shmdt(fSegment.shmaddr);
	fImage->data = nullptr;
	XDestroyImage(fImage);
	fImage = nullptr;
	fSegment = {};
}

} // namespace DeskbarHost
