#include "RequestRecorder.h"

#include <X11/Xproto.h>

#include <poll.h>

namespace x11_test {

namespace {

constexpr int kShmPutImage = 3;

unsigned Card16(const unsigned char* p)
{
	return unsigned(p[0]) | unsigned(p[1]) << 8;
}

int Int16(const unsigned char* p)
{
	return int(int16_t(Card16(p)));
}

// Waits for the server to say something on the connection, a little at a time, so that the
// caller's deadline is kept without spinning.
void AwaitInput(Display* display)
{
	pollfd descriptor = {ConnectionNumber(display), POLLIN, 0};
	poll(&descriptor, 1, 20);
}

} // namespace

RequestRecorder::RequestRecorder(const std::string& display, Window window)
{
	fControl = XOpenDisplay(display.c_str());
	fData = XOpenDisplay(display.c_str());
	int major = 0, minor = 0;
	if (fControl == nullptr || fData == nullptr || !XRecordQueryVersion(fControl, &major, &minor))
		return;
	int event = 0, error = 0;
	if (!XQueryExtension(fControl, "MIT-SHM", &fShmMajor, &event, &error))
		fShmMajor = -1;
	fIdMask = XRecordIdBaseMask(fControl);
	fClient = window & fIdMask;
	// A window of this connection names it to the server, for the markers it sends.
	Window own = XCreateSimpleWindow(fControl, DefaultRootWindow(fControl), 0, 0, 1, 1, 0, 0, 0);
	fOwn = own & fIdMask;

	XRecordRange* range = XRecordAllocRange();
	if (range == nullptr)
		return;
	range->core_requests.first = 1;
	range->core_requests.last = X_NoOperation;
	range->ext_requests.ext_major.first = 128;
	range->ext_requests.ext_major.last = 255;
	range->ext_requests.ext_minor.first = 0;
	range->ext_requests.ext_minor.last = 255;
	XRecordClientSpec clients[] = {window, own};
	fContext = XRecordCreateContext(fControl, 0, clients, 2, &range, 1);
	XFree(range);
	XSync(fControl, False);
	if (fContext == 0)
		return;
	if (!XRecordEnableContextAsync(fData, fContext, Intercept, reinterpret_cast<XPointer>(this))) {
		XRecordFreeContext(fControl, fContext);
		fContext = 0;
		return;
	}
	// Recording has begun once the take of a marker comes back.
	if (!Take())
		fContext = 0;
}

RequestRecorder::~RequestRecorder()
{
	if (fContext != 0) {
		XRecordDisableContext(fControl, fContext);
		XRecordFreeContext(fControl, fContext);
		XSync(fControl, False);
	}
	if (fData != nullptr)
		XCloseDisplay(fData);
	if (fControl != nullptr)
		XCloseDisplay(fControl);
}

std::optional<std::vector<RecordedRequest>> RequestRecorder::Take(std::chrono::milliseconds timeout)
{
	// The server records requests in the order it carries them out: once this connection's
	// marker comes back, every request the client sent before this call is there too. It sends
	// what it recorded when it next answers any client, which the round trip makes it do.
	fMarked = false;
	XNoOp(fControl);
	XSync(fControl, False);
	auto deadline = std::chrono::steady_clock::now() + timeout;
	while (!fMarked && std::chrono::steady_clock::now() < deadline) {
		XRecordProcessReplies(fData);
		if (!fMarked)
			AwaitInput(fData);
	}
	if (!fMarked)
		return std::nullopt;
	std::vector<RecordedRequest> taken;
	taken.swap(fRequests);
	return taken;
}

void RequestRecorder::Intercept(XPointer closure, XRecordInterceptData* data)
{
	auto* self = reinterpret_cast<RequestRecorder*>(closure);
	if (data->category == XRecordFromClient && data->data_len > 0) {
		const unsigned char* bytes = data->data;
		size_t length = size_t(data->data_len) * 4;
		if (data->id_base == self->fOwn) {
			self->fMarked = self->fMarked || bytes[0] == X_NoOperation;
		} else if (data->id_base == self->fClient) {
			RecordedRequest request;
			request.major = bytes[0];
			request.minor = request.major >= 128 ? bytes[1] : 0;
			request.bytes = length;
			// A big request carries its length in four more bytes after the first four.
			const unsigned char* body = Card16(bytes + 2) == 0 ? bytes + 4 : bytes;
			if (request.major == X_PutImage && length >= 24) {
				request.put = Geometry{Int16(body + 16), Int16(body + 18), int(Card16(body + 12)),
				                       int(Card16(body + 14))};
			} else if (request.major == self->fShmMajor && request.minor == kShmPutImage && length >= 28) {
				request.put = Geometry{Int16(body + 24), Int16(body + 26), int(Card16(body + 20)),
				                       int(Card16(body + 22))};
			}
			self->fRequests.push_back(request);
		}
	}
	XRecordFreeData(data);
}

} // namespace x11_test
