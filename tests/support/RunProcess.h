// Runs a program of the build to its end and collects what it writes, within a deadline.
#pragma once

#include "Subprocess.h"

#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct ProcessResult {
	// The program ended by itself, and so did its output, within the deadline.
	bool finished = false;
	int exitCode = -1;
	// Standard output and standard error, as one text in the order they were written.
	std::string output;
};

// The program starts with the test's environment and an empty standard input. One still running
// at the deadline is killed and reported as not finished.
inline ProcessResult RunProcess(const std::vector<std::string>& argv, int seconds = 20)
{
	SubprocessOptions options;
	options.errorsToOutput = true;
	// Whatever the program leaves running goes with it, and with that the last writer of its output.
	options.ownProcessGroup = true;
	Subprocess program(argv, options);
	program.CloseInput();
	const auto deadline = Subprocess::Clock::now() + std::chrono::seconds(seconds);
	std::optional<int> status = program.Wait(deadline - Subprocess::Clock::now());
	bool outputEnded = status.has_value() && program.WaitForOutputEnd(deadline - Subprocess::Clock::now());
	ProcessResult result;
	result.finished = outputEnded && WIFEXITED(*status);
	result.exitCode = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
	result.output = program.OutputText();
	return result;
}
