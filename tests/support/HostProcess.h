// A Deskbar host program started by a test with its text front end, waited on by its event
// lines. For tests that link the host's library (test_host_support).
#pragma once

#include "HostLines.h"
#include "Subprocess.h"

#include <chrono>
#include <string>
#include <vector>

namespace host_lines {

// Killed, as every Subprocess, if it still runs when this goes.
class HostProcess : public Subprocess {
public:
	using Subprocess::Subprocess;

	// The next event line (after those already taken) whose fields begin with `prefix`, as
	// fields; empty, and a test failure that shows all the host wrote, when none came in time.
	std::vector<std::string> Await(const std::vector<std::string>& prefix,
	                               Clock::duration timeout = std::chrono::seconds(10));
	// The event lines so far whose fields begin with `prefix`.
	size_t CountLines(const std::vector<std::string>& prefix) const;
	// Stops the host as the end of a session does; a test failure unless it ends with 0 in time.
	void Stop();
};

} // namespace host_lines
