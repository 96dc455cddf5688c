// Runs a program of the build and collects what it writes, within a deadline.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The defaults describe a program that never started: not finished, exit code -1, no output.
struct ProcessResult {
	bool finished = false;
	int exitCode = -1;
	std::string output;
};

// Standard output and standard error both go to `output`. A program still running at the
// deadline is killed and reported as not finished.
inline ProcessResult RunProcess(const std::vector<std::string>& argv, int seconds = 20)
{
	ProcessResult result;
	int pipeFds[2];
	// Close-on-exec keeps the pipe's original descriptors out of the child; the copies dup2 makes
	// on 1 and 2 do not inherit the flag.
	if (pipe2(pipeFds, O_CLOEXEC) != 0)
		return result;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
	posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	std::vector<char*> args;
	for (const std::string& arg : argv)
		args.push_back(const_cast<char*>(arg.c_str()));
	args.push_back(nullptr);
	pid_t child = -1;
	// `args[0]` is used as a path without a PATH search, so `argv` must not be empty.
	const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	// With the parent's write end left open, read would never report the end of output and the
	// loop would last until the deadline.
	close(pipeFds[1]);
	if (spawned != 0) {
		close(pipeFds[0]);
		return result;
	}
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	bool open = true;
	while (open) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
		                                                                  std::chrono::steady_clock::now());
		if (left.count() <= 0)
			break;
		pollfd fd = {pipeFds[0], POLLIN, 0};
		// A timeout or an interrupted poll goes back to the deadline check.
		if (poll(&fd, 1, int(left.count())) <= 0)
			continue;
		char buffer[4096];
		ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
		if (n > 0)
			result.output.append(buffer, size_t(n));
		else
			open = false;
	}
	close(pipeFds[0]);
	// `open` is still true only when the deadline ended the loop; without the kill, waitpid would
	// block for as long as the child ran.
	if (open)
		kill(child, SIGKILL);
	int status = 0;
	waitpid(child, &status, 0);
	result.finished = !open && WIFEXITED(status);
	result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}
