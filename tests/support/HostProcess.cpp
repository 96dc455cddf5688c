/*
 * Waits for, counts and ends a host program by the leading fields of its output lines, on top of
 * the reading and signalling in Subprocess.
 */
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

namespace host_lines {

std::vector<std::string> HostProcess::Await(const std::vector<std::string>& prefix, Clock::duration timeout)
{
	// Lines passed over while looking for the prefix are taken too, so a later Await does not see
	// them.
	std::optional<std::string> line = NextLine(StartsWith(prefix), timeout);
	if (line)
		return Fields(*line);
	std::string wanted;
	for (const std::string& word : prefix)
		wanted += " " + word;
	std::string seen;
	for (const std::string& output : OutputLines())
		seen += output + "\n";
	ADD_FAILURE() << "no line" << wanted << "; the host printed:\n"
	              << seen << "and on standard error:\n"
	              << ErrorText();
	return {};
}

size_t HostProcess::CountLines(const std::vector<std::string>& prefix) const
{
	auto match = StartsWith(prefix);
	size_t count = 0;
	// This walks a copy of all output, lines already taken by Await included.
	for (const std::string& line : OutputLines())
		count += match(line) ? 1 : 0;
	return count;
}

void HostProcess::Stop()
{
	Signal(SIGTERM);
	std::optional<int> status = Wait(std::chrono::seconds(10));
	// A fatal assertion returns here, so the empty status is not dereferenced below.
	ASSERT_TRUE(status) << "the host did not stop";
	EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << "\n" << ErrorText();
}

} // namespace host_lines
