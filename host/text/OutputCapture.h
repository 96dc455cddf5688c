// Standard output of the host's process belongs to its event lines, but the add-ons it loads
// print there too (a program's own output). The capture moves that output into a pipe, from which
// the host prints each line as an event of its own, so every line of the real standard output
// stays one whole event. Whatever was written to the pipe before an event is printed comes out
// before it (the log drains the pipe first), so a program's flushed line keeps its place among the
// events that followed it.
#pragma once

#include <SupportDefs.h>

#include <mutex>
#include <string>
#include <vector>

#include "EventLog.h"

namespace DeskbarHost {

class OutputCapture {
public:
	OutputCapture() = default;
	~OutputCapture();
	OutputCapture(const OutputCapture&) = delete;
	OutputCapture& operator=(const OutputCapture&) = delete;

	// Keeps the real standard output as EventFd() and puts a pipe in its place.
	status_t Start();
	// The real standard output, or -1 before Start. Owned by the capture.
	int EventFd() const { return fEventFd; }
	// Hands the pipe's lines to `log` from now on, each as `output "<line>"`, before every line
	// that the log prints; printing nothing (log.Print({})) when ReadFd is readable brings them out
	// as they come. The log must stay until Stop.
	void Attach(EventLog& log);
	// The pipe's end to watch for output; -1 before Start and after Stop. Owned by the capture.
	int ReadFd() const { return fReadFd; }
	// Flushes the C and C++ streams, puts /dev/null in place of standard output and prints what is
	// still in the pipe (a last unterminated line too). Output of threads that still run goes
	// nowhere from then on.
	void Stop();

private:
	// The lines that are in the pipe now, as event lines; never waits.
	std::vector<std::string> TakeLines();

	int fEventFd = -1;
	int fReadFd = -1;
	EventLog* fLog = nullptr;

	std::mutex fLock;
	// Guarded by fLock.
	std::string fPending;
	bool fEnded = false;
};

} // namespace DeskbarHost
