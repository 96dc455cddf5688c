// Runs a program to its end and collects what it writes, within a deadline.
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
	// Its exit code; -1 when it did not finish or a signal ended it.
	int exitCode = -1;
	// Standard output; where standard error joins it, both as one text in the order they were
	// written.
	std::string output;
	// Standard error, where it is kept apart.
	std::string error;

	bool ExitedWith(int code) const { return finished && exitCode == code; }
};

// The program starts with the test's environment and the options' variables, an empty standard
// input and a process group of its own, so that whatever it leaves running goes with it, and with
// that the last writer of its pipes. Its standard error joins its output unless the caller's
// options say otherwise. One still running at the deadline is killed and reported as not finished.
inline ProcessResult RunProcess(const std::vector<std::string>& argv,
                                SubprocessOptions options = {.errorsToOutput = true},
                                std::chrono::seconds limit = std::chrono::seconds(20))
{
	options.ownProcessGroup = true;
	Subprocess program(argv, options);
	program.CloseInput();
	const auto deadline = Subprocess::Clock::now() + limit;
	std::optional<int> status = program.Wait(deadline - Subprocess::Clock::now());
	bool ended = status.has_value() && program.WaitForStreamsEnd(deadline - Subprocess::Clock::now());
	ProcessResult result;
	result.finished = ended && WIFEXITED(*status);
	result.exitCode = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
	result.output = program.OutputText();
	result.error = program.ErrorText();
	return result;
}
