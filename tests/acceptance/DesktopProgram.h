// A program of a private desktop: started with exactly the desktop's environment (nothing of the
// test's own leaks in), in a process group of its own, its output and errors kept for the report
// of a failing test. Stop() ends it by its pid, politely first; the destructor kills whatever of
// its group is left. Owned and used by the test's thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Subprocess.h"

namespace acceptance {

using namespace std::chrono_literals;

// Variable name to value: the whole environment a program of the desktop gets.
using Environment = std::map<std::string, std::string>;

// Who runs a desktop's programs when it is not the test's own user (sway refuses root).
struct User {
	uid_t uid = 0;
	gid_t gid = 0;
};

// The argument vector that starts `argv` with `environment` as its whole environment; the program
// keeps the pid it was started with, and is killed when the test's process ends.
std::vector<std::string> WithEnvironment(const Environment& environment,
                                         const std::vector<std::string>& argv);

// Options for Subprocess that start a program as `user` (none: the test's own) in a group of its
// own.
SubprocessOptions ProgramOptions(const std::optional<User>& user, bool errorsToOutput = true);

class DesktopProgram {
public:
	DesktopProgram(std::string name, const Environment& environment, const std::vector<std::string>& argv,
	               const std::optional<User>& user = std::nullopt);
	~DesktopProgram();
	DesktopProgram(const DesktopProgram&) = delete;
	DesktopProgram& operator=(const DesktopProgram&) = delete;

	const std::string& Name() const { return fName; }
	pid_t Pid() const { return fProcess.Pid(); }
	bool Running() { return !fProcess.Wait(0s).has_value(); }
	// Its standard output and error as one text, so far.
	std::string Log() const { return fProcess.OutputText(); }
	Subprocess& Process() { return fProcess; }

	// SIGTERM to its pid, then SIGKILL to its group when it has not ended within `grace`.
	void Stop(std::chrono::milliseconds grace = 3s);

private:
	const std::string fName;
	Subprocess fProcess;
};

} // namespace acceptance
