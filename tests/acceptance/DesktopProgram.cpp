#include "DesktopProgram.h"

#include <signal.h>

namespace acceptance {

std::vector<std::string> WithEnvironment(const Environment& environment, const std::vector<std::string>& argv)
{
	// setpriv(1) and env(1) exec the program in their own place, so the pid the test holds is the
	// program's; should the test itself be killed (a deadline of ctest), the program goes with it.
	std::vector<std::string> full = {"/usr/bin/setpriv", "--pdeathsig", "KILL", "/usr/bin/env", "-i"};
	for (const auto& [name, value] : environment)
		full.push_back(name + "=" + value);
	full.insert(full.end(), argv.begin(), argv.end());
	return full;
}

SubprocessOptions ProgramOptions(const std::optional<User>& user, bool errorsToOutput)
{
	SubprocessOptions options;
	options.ownProcessGroup = true;
	options.errorsToOutput = errorsToOutput;
	if (user) {
		options.user = user->uid;
		options.group = user->gid;
	}
	return options;
}

DesktopProgram::DesktopProgram(std::string name, const Environment& environment,
                               const std::vector<std::string>& argv, const std::optional<User>& user)
    : fName(std::move(name)), fProcess(WithEnvironment(environment, argv), ProgramOptions(user))
{
	fProcess.CloseInput();
}

DesktopProgram::~DesktopProgram()
{
	Stop();
}

void DesktopProgram::Stop(std::chrono::milliseconds grace)
{
	if (fProcess.Pid() <= 0)
		return;
	fProcess.Signal(SIGTERM);
	if (!fProcess.Wait(grace))
		fProcess.Signal(SIGKILL, true);
	fProcess.Wait(grace);
	// What it started and left behind in its group goes with it.
	if (kill(-fProcess.Pid(), 0) == 0)
		kill(-fProcess.Pid(), SIGKILL);
}

} // namespace acceptance
