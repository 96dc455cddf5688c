// A private X server for one test: Xvfb on a display it picks itself (-displayfd), in a process
// group of its own, stopped when the object goes (or earlier, to take the display away mid-run).
#pragma once

#include <string>

#include "Subprocess.h"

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
	Subprocess fServer;
	std::string fName;
};

} // namespace x11_test
