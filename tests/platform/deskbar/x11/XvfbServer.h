// A private X server for one test: Xvfb on a display it picks itself (-displayfd), stopped by
// its pid when the object goes (or earlier, to take the display away mid-run).
#pragma once

#include <sys/types.h>

#include <string>

namespace x11_test {

class XvfbServer {
public:
	// Starts it and waits (bounded) until it names its display; Name() is empty when it failed.
	explicit XvfbServer(const std::string& screen = "640x480x24");
	~XvfbServer();
	XvfbServer(const XvfbServer&) = delete;
	XvfbServer& operator=(const XvfbServer&) = delete;

	// ":N".
	const std::string& Name() const { return fName; }
	// Ends the server at once (SIGKILL) and reaps it.
	void Kill();

private:
	pid_t fPid = -1;
	std::string fName;
};

} // namespace x11_test
