#include "PrivateBus.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace desktop_test {

PrivateBus::PrivateBus()
{
	// The daemon forks away and prints its address and its pid, a line each, then closes its end.
	FILE* output = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
	if (output == nullptr)
		return;
	char line[512];
	std::string address;
	std::string pid;
	if (std::fgets(line, sizeof(line), output) != nullptr)
		address = line;
	if (std::fgets(line, sizeof(line), output) != nullptr)
		pid = line;
	pclose(output);
	while (!address.empty() && address.back() == '\n')
		address.pop_back();
	if (address.empty() || pid.empty())
		return;
	fPid = pid_t(std::atoi(pid.c_str()));
	fAddress = address;
	fEnvironment.emplace("DBUS_SESSION_BUS_ADDRESS", fAddress);
}

PrivateBus::~PrivateBus()
{
	fEnvironment.reset();
	if (fPid > 0)
		kill(fPid, SIGTERM);
}

} // namespace desktop_test
