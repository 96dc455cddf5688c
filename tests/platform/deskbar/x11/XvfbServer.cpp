/*
 * Starts Xvfb as a child process and learns its display from a pipe: the child writes the number
 * and a line end to descriptor 3, and the constructor reads it byte by byte until a deadline. The
 * name is set only once the line end has come, so a partial number never counts. Stopping signals
 * the stored pid and then reaps it, and a pid of -1 marks that there is nothing to stop.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace x11_test {

namespace {

constexpr int kStartMilliseconds = 10000;
constexpr int kStopMilliseconds = 5000;

// Polls every 10 ms instead of blocking in waitpid, so a child that will not end costs at most the
// given time. False means it was not reaped.
bool Reap(pid_t pid, int milliseconds)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
	while (std::chrono::steady_clock::now() < deadline) {
		if (waitpid(pid, nullptr, WNOHANG) == pid)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return false;
}

} // namespace

XvfbServer::XvfbServer(const std::string& screen)
{
	int pipeFds[2];
	// Both ends close on exec; the copy that dup2 makes at 3 does not, so that is the one Xvfb
	// keeps.
	if (pipe2(pipeFds, O_CLOEXEC) != 0)
		return;
	fPid = fork();
	if (fPid == 0) {
		dup2(pipeFds[1], 3);
		int null = open("/dev/null", O_RDWR);
		dup2(null, STDIN_FILENO);
		dup2(null, STDOUT_FILENO);
		dup2(null, STDERR_FILENO);
		execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
		       "-noreset", static_cast<char*>(nullptr));
		// Leaves without running the exit handlers copied from the test process. The pipe then
		// closes, which ends the parent's wait early.
		_exit(127);
	}
	// While the parent held this end open, read could not report the end of the pipe if the child
	// died.
	close(pipeFds[1]);
	std::string number;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMilliseconds);
	while (fPid > 0 && std::chrono::steady_clock::now() < deadline) {
		pollfd entry = {pipeFds[0], POLLIN, 0};
		if (poll(&entry, 1, 100) <= 0)
			continue;
		char c;
		if (read(pipeFds[0], &c, 1) != 1)
			break;
		if (c == '\n') {
			fName = ":" + number;
			break;
		}
		number += c;
	}
	close(pipeFds[0]);
}

XvfbServer::~XvfbServer()
{
	if (fPid <= 0)
		return;
	kill(fPid, SIGTERM);
	if (!Reap(fPid, kStopMilliseconds)) {
		kill(fPid, SIGKILL);
		Reap(fPid, kStopMilliseconds);
	}
}

void XvfbServer::Kill()
{
	if (fPid <= 0)
		return;
	kill(fPid, SIGKILL);
	Reap(fPid, kStopMilliseconds);
	// Keeps the destructor from signalling a pid that the system may have given to another
	// process.
	fPid = -1;
}

} // namespace x11_test
