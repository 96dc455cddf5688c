// Standard output of the host's process belongs to its event lines, but the add-ons it loads
// print there too (a program's own output). The capture moves that output into a pipe and hands
// each of its lines to the host, which prints it as an event of its own, so every line of the
// real standard output stays one whole event.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <string>
#include <thread>

namespace DeskbarHost {

class OutputCapture {
public:
	OutputCapture() = default;
	~OutputCapture();
	OutputCapture(const OutputCapture&) = delete;
	OutputCapture& operator=(const OutputCapture&) = delete;

	// Keeps the real standard output as EventFd() and puts a pipe in its place; `sink` gets each
	// line written there (without its line end) on a reader thread of the capture's own.
	status_t Start(std::function<void(const std::string& line)> sink);
	// The real standard output, or -1 before Start. Owned by the capture.
	int EventFd() const { return fEventFd; }
	// Flushes the C and C++ streams, puts /dev/null in place of standard output, hands on what
	// is still in the pipe (a last unterminated line too) and ends the reader thread. Output of
	// threads that still run goes nowhere from then on.
	void Stop();

private:
	int fEventFd = -1;
	int fReadFd = -1;
	std::thread fReader;
};

} // namespace DeskbarHost
