#include "OutputCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace DeskbarHost {

OutputCapture::~OutputCapture()
{
	Stop();
	if (fEventFd >= 0)
		close(fEventFd);
}

status_t OutputCapture::Start()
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
	fcntl(fReadFd, F_SETFL, fcntl(fReadFd, F_GETFL) | O_NONBLOCK);
	// Line by line, so that a program's line shows up when it is written, not when a buffer fills.
	std::setvbuf(stdout, nullptr, _IOLBF, 0);
	return B_OK;
}

void OutputCapture::Attach(EventLog& log)
{
	fLog = &log;
	log.SetPrelude([this] { return TakeLines(); });
}

std::vector<std::string> OutputCapture::TakeLines()
{
	std::vector<std::string> lines;
	std::lock_guard<std::mutex> guard(fLock);
	if (fReadFd < 0 || fEnded)
		return lines;
	char buffer[4096];
	for (;;) {
		ssize_t got = read(fReadFd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			break; // nothing more for now
		if (got == 0) {
			fEnded = true;
			break;
		}
		fPending.append(buffer, size_t(got));
	}
	size_t end;
	while ((end = fPending.find('\n')) != std::string::npos) {
		lines.push_back(EventLine("output").Quoted(fPending.substr(0, end)).Text());
		fPending.erase(0, end + 1);
	}
	if (fEnded && !fPending.empty()) {
		lines.push_back(EventLine("output").Quoted(fPending).Text());
		fPending.clear();
	}
	return lines;
}

void OutputCapture::Stop()
{
	if (fReadFd < 0)
		return;
	std::fflush(stdout);
	// The pipe's last writer is standard output itself: replacing it lets the reader see the end.
	int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
	if (null >= 0) {
		dup2(null, STDOUT_FILENO);
		close(null);
	}
	// What the pipe still holds comes out now, a last line without its end too; a program that
	// the items started may hold the pipe open, so its end is not waited for.
	if (fLog != nullptr)
		fLog->Print({});
	std::string rest;
	{
		std::lock_guard<std::mutex> guard(fLock);
		rest.swap(fPending);
		fEnded = true;
	}
	if (!rest.empty() && fLog != nullptr)
		fLog->Print(EventLine("output").Quoted(rest).Text());
	std::lock_guard<std::mutex> guard(fLock);
	close(fReadFd);
	fReadFd = -1;
}

} // namespace DeskbarHost
