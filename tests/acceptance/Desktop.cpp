#include "Desktop.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace acceptance {

Desktop::Desktop(DesktopOptions options) : fUser(options.user)
{
	if (fFolder.Path().empty()) {
		fTrouble = "no temporary folder";
		return;
	}
	for (const char* name : {"home", "config", "cache", "runtime", "bus", "system-bus"}) {
		if (mkdir(Path(name).c_str(), 0700) != 0) {
			fTrouble = std::string("cannot make the folder ") + name;
			return;
		}
	}
	Own("");
	for (const char* name : {"home", "config", "cache", "runtime", "bus", "system-bus"})
		Own(name);
	fVariables = {
	        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
	        {"LANG", "C.UTF-8"},
	        {"HOME", Path("home")},
	        {"XDG_CONFIG_HOME", Path("config")},
	        {"XDG_CACHE_HOME", Path("cache")},
	        {"XDG_RUNTIME_DIR", Path("runtime")},
	        // No accessibility bus, no session manager, no dconf service to find: what the
	        // programs keep of their settings stays in memory or in the folder.
	        {"NO_AT_BRIDGE", "1"},
	        {"GSETTINGS_BACKEND", "memory"},
	};
	for (const auto& [name, value] : options.variables)
		fVariables[name] = value;
	if (options.xvfb) {
		fX = std::make_unique<XvfbDisplay>(fVariables, options.screen);
		if (!fX->Started()) {
			fTrouble = fX->Started().message();
			return;
		}
		fVariables["DISPLAY"] = fX->Name();
	}
	// The bus daemon hands its environment to what it activates: it needs the display and the
	// folders already.
	if (options.systemBus) {
		fSystemBus = std::make_unique<SessionBus>(Path("system-bus"), fVariables,
		                                          SessionBusOptions{.type = "system"}, fUser);
		if (!fSystemBus->Started()) {
			fTrouble = fSystemBus->Started().message();
			return;
		}
		fVariables["DBUS_SYSTEM_BUS_ADDRESS"] = fSystemBus->Address();
	}
	fBus = std::make_unique<SessionBus>(Path("bus"), fVariables, options.bus, fUser);
	if (!fBus->Started()) {
		fTrouble = fBus->Started().message();
		return;
	}
	fVariables["DBUS_SESSION_BUS_ADDRESS"] = fBus->Address();
}

Desktop::~Desktop()
{
	for (auto program = fPrograms.rbegin(); program != fPrograms.rend(); program++)
		(*program)->Stop();
	if (fBus != nullptr)
		fBus->Stop();
	if (fSystemBus != nullptr)
		fSystemBus->Stop();
	// Before the programs' pipes are read to their end: a helper that left its program's group
	// (fluxbox's wallpaper setter opens an xmessage in a session of its own) would hold them open.
	StopStrays();
	fPrograms.clear();
	fBus.reset();
	fSystemBus.reset();
	if (fX != nullptr)
		fX->Stop();
}

void Desktop::StopStrays() const
{
	// Every program of the desktop, whoever started it, carries the desktop's runtime folder in
	// its environment; that folder's name is the desktop's alone.
	const std::string mark = "XDG_RUNTIME_DIR=" + RuntimeFolder();
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
		const std::string name = entry.path().filename().string();
		if (name.find_first_not_of("0123456789") != std::string::npos)
			continue;
		pid_t pid = pid_t(std::stol(name));
		if (pid == getpid())
			continue;
		std::string environment = ReadFile(entry.path() / "environ");
		for (size_t at = 0; at < environment.size();) {
			size_t end = environment.find('\0', at);
			if (end == std::string::npos)
				end = environment.size();
			if (environment.compare(at, end - at, mark) == 0) {
				kill(pid, SIGKILL);
				break;
			}
			at = end + 1;
		}
	}
}

testing::AssertionResult Desktop::Started() const
{
	if (fTrouble.empty())
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "the desktop did not start: " << fTrouble;
}

std::string Desktop::Display() const
{
	auto found = fVariables.find("DISPLAY");
	return found == fVariables.end() ? "" : found->second;
}

std::string Desktop::BusAddress() const
{
	return fBus == nullptr ? "" : fBus->Address();
}

std::string Desktop::WriteFile(const std::string& relative, const std::string& text) const
{
	std::filesystem::path path = fFolder.Path() / relative;
	std::error_code error;
	std::filesystem::create_directories(path.parent_path(), error);
	::WriteFile(path, text);
	for (std::filesystem::path step = path; step != fFolder.Path() && step.has_parent_path();
	     step = step.parent_path())
		Own(std::filesystem::relative(step, fFolder.Path()).string());
	return path.string();
}

void Desktop::Own(const std::string& relative) const
{
	if (fUser)
		chown(Path(relative).c_str(), fUser->uid, fUser->gid);
}

DesktopProgram& Desktop::Start(const std::string& name, const std::vector<std::string>& argv,
                               const Environment& extra)
{
	Environment environment = fVariables;
	for (const auto& [variable, value] : extra)
		environment[variable] = value;
	fPrograms.push_back(std::make_unique<DesktopProgram>(name, environment, argv, fUser));
	return *fPrograms.back();
}

ProcessResult Desktop::Run(const std::vector<std::string>& argv, std::chrono::seconds limit,
                           const Environment& extra) const
{
	Environment environment = fVariables;
	for (const auto& [variable, value] : extra)
		environment[variable] = value;
	return RunProcess(WithEnvironment(environment, argv), ProgramOptions(fUser, false), limit);
}

} // namespace acceptance
