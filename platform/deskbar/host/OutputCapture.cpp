#include "OutputCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace DeskbarHost {

OutputCapture::~OutputCapture()
{
	Stop();
	if (fEventFd >= 0)
		close(fEventFd);
}

status_t OutputCapture::Start(std::function<void(const std::string& line)> sink)
{
	if (fEventFd >= 0)
		return B_NOT_ALLOWED;
	std::fflush(stdout);
	int pipeFds[2];
	if (pipe2(pipeFds, O_CLOEXEC) != 0)
		return B_ERROR;
	fEventFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
	if (fEventFd < 0 || dup2(pipeFds[1], STDOUT_FILENO) < 0) {
		close(pipeFds[0]);
		close(pipeFds[1]);
		return B_ERROR;
	}
	close(pipeFds[1]);
	fReadFd = pipeFds[0];
	// Line by line, so that a program's line shows up when it is written, not when a buffer fills.
	std::setvbuf(stdout, nullptr, _IOLBF, 0);

	fReader = std::thread([fd = fReadFd, sink = std::move(sink)] {
		std::string pending;
		char buffer[4096];
		for (;;) {
			ssize_t got = read(fd, buffer, sizeof(buffer));
			if (got < 0 && errno == EINTR)
				continue;
			if (got <= 0)
				break;
			pending.append(buffer, size_t(got));
			size_t end;
			while ((end = pending.find('\n')) != std::string::npos) {
				sink(pending.substr(0, end));
				pending.erase(0, end + 1);
			}
		}
		if (!pending.empty())
			sink(pending);
	});
	return B_OK;
}

void OutputCapture::Stop()
{
	if (!fReader.joinable())
		return;
	std::cout.flush();
	std::fflush(stdout);
	// The pipe's last writer is standard output itself: replacing it ends the reader's reads.
	int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
	if (null >= 0) {
		dup2(null, STDOUT_FILENO);
		close(null);
	}
	fReader.join();
	close(fReadFd);
	fReadFd = -1;
}

} // namespace DeskbarHost
