// While the tray is drawn in the terminal, nothing else may write there: the items' standard
// output and the standard error (the host's troubles, the items' complaints) would tear the
// picture. Each of the two that is the terminal goes into a pipe instead, whose lines the front
// end shows as they come; at the end both are given back, and what came on standard error is
// written to the terminal then, so that it is still there to read once the tray has gone.
//
// Start, Stop and the reads on the front end's thread; the pipes take writes from any thread.
#pragma once

#include <string>
#include <vector>

namespace DeskbarHost {

class OutputRedirect {
public:
	OutputRedirect() = default;
	~OutputRedirect();
	OutputRedirect(const OutputRedirect&) = delete;
	OutputRedirect& operator=(const OutputRedirect&) = delete;

	// Captures standard output and error where they are a terminal. False with the reason when a
	// pipe cannot be made (nothing captured then).
	bool Start(std::string* error);
	// Puts them back and writes what came on standard error to it.
	void Stop();

	// The pipes' ends to watch (-1 for one not captured), and the descriptors that were standard
	// output and error before (-1 when not captured). Owned by the redirect.
	int OutputPipe() const { return fOutput.read; }
	int ErrorPipe() const { return fError.read; }
	int SavedOutput() const { return fOutput.saved; }
	int SavedError() const { return fError.saved; }

	// The whole lines that have come on the pipe since the last call; never waits.
	std::vector<std::string> TakeOutput() { return Take(fOutput); }
	std::vector<std::string> TakeError() { return Take(fError); }

private:
	struct Stream {
		int fd = -1;
		int saved = -1;
		int read = -1;
		std::string partial;
		// Standard error's lines, kept to be written out at the end.
		std::string kept;
	};

	bool Capture(Stream& stream, int fd, std::string* error);
	void Release(Stream& stream);
	std::vector<std::string> Take(Stream& stream);

	Stream fOutput;
	Stream fError;
};

} // namespace DeskbarHost
