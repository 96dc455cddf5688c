/*
 * Puts a pipe in place of a descriptor that is a terminal and keeps a duplicate of the terminal to
 * restore later. Start captures the two streams in turn, Take cuts what a pipe holds into whole
 * lines, and Release gives the descriptor back before it drains the pipe a last time. A saved
 * descriptor of -1 marks a stream that is not captured, which lets Stop run twice.
 */
#include "OutputRedirect.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace DeskbarHost {

namespace {

// Enough of what standard error said to read after the tray has gone; a program that keeps
// complaining is cut at the front.
constexpr size_t kKeptLimit = 64 * 1024;

} // namespace

OutputRedirect::~OutputRedirect()
{
	Stop();
}

bool OutputRedirect::Capture(Stream& stream, int fd, std::string* error)
{
	if (isatty(fd) != 1)
		return true;
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) != 0) {
		*error = std::string("cannot capture the output: ") + std::strerror(errno);
		return false;
	}
	// Take reads until the pipe is empty; a blocking read would hang there, since the write end
	// stays open.
	fcntl(ends[0], F_SETFL, O_NONBLOCK);
	stream.fd = fd;
	stream.saved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
	stream.read = ends[0];
	dup2(ends[1], fd);
	close(ends[1]);
	return true;
}

bool OutputRedirect::Start(std::string* error)
{
	// Text still buffered belongs on the terminal, so it leaves before the descriptors change.
	std::fflush(stdout);
	std::fflush(stderr);
	return Capture(fOutput, STDOUT_FILENO, error) && Capture(fError, STDERR_FILENO, error);
}

void OutputRedirect::Release(Stream& stream)
{
	if (stream.saved < 0)
		return;
	dup2(stream.saved, stream.fd);
	Take(stream);
	close(stream.read);
	stream.read = -1;
	if (!stream.partial.empty())
		stream.kept += stream.partial + "\n";
	if (&stream == &fError && !stream.kept.empty()) {
		ssize_t ignored = write(stream.saved, stream.kept.data(), stream.kept.size());
		(void)ignored;
	}
	close(stream.saved);
	stream.saved = -1;
}

void OutputRedirect::Stop()
{
	std::fflush(stdout);
	std::fflush(stderr);
	Release(fOutput);
	Release(fError);
}

std::vector<std::string> OutputRedirect::Take(Stream& stream)
{
	std::vector<std::string> lines;
	if (stream.read < 0)
		return lines;
	char buffer[4096];
	ssize_t got;
	while ((got = read(stream.read, buffer, sizeof(buffer))) > 0)
		stream.partial.append(buffer, size_t(got));
	size_t end;
	while ((end = stream.partial.find('\n')) != std::string::npos) {
		lines.push_back(stream.partial.substr(0, end));
		// After "a\nbc" the line "a" is handed out and "bc" waits in partial.
		stream.partial.erase(0, end + 1);
	}
	if (&stream == &fError) {
		for (const std::string& line : lines)
			stream.kept += line + "\n";
		if (stream.kept.size() > kKeptLimit)
			stream.kept.erase(0, stream.kept.size() - kKeptLimit);
	}
	return lines;
}

} // namespace DeskbarHost
