// What one client of the test's X server sends it, as the server itself sees it: the RECORD
// extension hands the test a copy of every request the client makes, so that a test can count
// the bytes a change costs and see which area each picture covers. Every wait has a deadline.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "XClient.h"

namespace x11_test {

struct RecordedRequest {
	int major = 0;
	// An extension's request number; 0 for a core request.
	int minor = 0;
	// The whole request, header included.
	size_t bytes = 0;
	// Where a PutImage, core or shared-memory, puts its picture in its drawable.
	std::optional<Geometry> put;
};

class RequestRecorder {
public:
	// Records, from now on, the requests of the client that created `window`. Ok() is false
	// when the server has no RECORD extension or the window is not there.
	RequestRecorder(const std::string& display, Window window);
	~RequestRecorder();
	RequestRecorder(const RequestRecorder&) = delete;
	RequestRecorder& operator=(const RequestRecorder&) = delete;

	bool Ok() const { return fContext != 0; }
	// The requests that the server took from the client since the last call, up to the moment
	// of this one; nullopt when the server's copy of them did not come within the deadline.
	std::optional<std::vector<RecordedRequest>> Take(std::chrono::milliseconds timeout = 5s);

private:
	static void Intercept(XPointer self, XRecordInterceptData* data);

	Display* fControl = nullptr;
	Display* fData = nullptr;
	XRecordContext fContext = 0;
	unsigned long fClient = 0;
	unsigned long fOwn = 0;
	unsigned long fIdMask = 0;
	int fShmMajor = -1;
	// The client's requests not yet taken; whether this connection's marker has come back.
	std::vector<RecordedRequest> fRequests;
	bool fMarked = false;
};

} // namespace x11_test
