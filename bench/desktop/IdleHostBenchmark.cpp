// What an idle Deskbar host costs with the replicant in the desktop's panel: the share of one
// core it takes and the memory it holds while nothing happens (the budget is under 0.1 % of a
// core and under 10 MB resident). The host runs on a private session bus with the program's item
// on it; its checks go to a closed port on 127.0.0.1 once an hour, so the measured time is the
// pulses and the bus alone.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr auto kMeasured = 20s;

pid_t Spawn(const std::vector<std::string>& argv)
{
	std::vector<char*> args;
	for (const std::string& arg : argv)
		args.push_back(const_cast<char*>(arg.c_str()));
	args.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	pid_t pid = -1;
	if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
		pid = -1;
	posix_spawn_file_actions_destroy(&actions);
	return pid;
}

// User and system time of the process so far, in clock ticks.
long CpuTicks(pid_t pid)
{
	std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
	std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
	std::istringstream fields(text.substr(text.rfind(')') + 2));
	std::string field;
	long user = 0;
	long system = 0;
	// After the name: state is field 3; utime and stime are fields 14 and 15.
	for (int i = 3; i <= 15 && fields >> field; i++) {
		if (i == 14)
			user = std::stol(field);
		if (i == 15)
			system = std::stol(field);
	}
	return user + system;
}

long ResidentKilobytes(pid_t pid)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("VmRSS:", 0) == 0)
			return std::stol(line.substr(6));
	}
	return -1;
}

bool ItemOnBus()
{
	sd_bus* bus = nullptr;
	if (sd_bus_open_user(&bus) < 0)
		return false;
	char** names = nullptr;
	bool found = false;
	if (sd_bus_list_names(bus, &names, nullptr) >= 0) {
		for (char** name = names; name != nullptr && *name != nullptr; name++) {
			found = found || std::string(*name).rfind("org.kde.StatusNotifierItem-", 0) == 0;
			free(*name);
		}
		free(names);
	}
	sd_bus_unref(bus);
	return found;
}

void IdleHostWithItemOnTheBus(benchmark::State& state)
{
	char pattern[] = "/tmp/newsperch-idle-XXXXXX";
	if (mkdtemp(pattern) == nullptr) {
		state.SkipWithError("no temporary folder");
		return;
	}
	std::string folder = pattern;
	mkdir((folder + "/settings").c_str(), 0700);
	mkdir((folder + "/runtime").c_str(), 0700);
	std::ofstream(folder + "/settings/Tarnwick")
	        << "[Newsperch]\nPollInterval=3600\nProxyPort=1\nProxyServer=127.0.0.1\nProxyAuth=\n";
	setenv("XDG_CONFIG_HOME", (folder + "/settings").c_str(), 1);
	setenv("NEWSPERCH_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
	setenv("DISPLAY", "", 1);

	FILE* daemon = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
	char address[512] = "";
	char busPid[64] = "";
	bool started = daemon != nullptr && std::fgets(address, sizeof(address), daemon) != nullptr &&
	               std::fgets(busPid, sizeof(busPid), daemon) != nullptr;
	if (daemon != nullptr)
		pclose(daemon);
	// Signalled by its pid at the end: no pid, no daemon (kill(0) would stop the benchmark's own group).
	pid_t bus = started ? pid_t(std::atoi(busPid)) : 0;
	if (bus <= 0) {
		state.SkipWithError("no dbus-daemon");
		std::filesystem::remove_all(folder);
		return;
	}
	address[strcspn(address, "\n")] = '\0';
	setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);

	pid_t host = Spawn({DESKBAR_HOST, "--front-end=desktop"});
	for (int tries = 0; tries < 100 && !std::filesystem::exists(folder + "/runtime/deskbar.socket"); tries++)
		std::this_thread::sleep_for(50ms);
	pid_t program = Spawn({NEWSPERCH_PROGRAM});
	int status = 0;
	waitpid(program, &status, 0);
	bool onBus = false;
	for (int tries = 0; tries < 100 && !(onBus = ItemOnBus()); tries++)
		std::this_thread::sleep_for(50ms);
	if (host < 0 || !onBus) {
		state.SkipWithError("the item did not come onto the bus");
	} else {
		// The first pulse's check, the first snapshot of the menu: over before the measuring.
		std::this_thread::sleep_for(3s);
		for (auto _ : state) {
			long before = CpuTicks(host);
			auto start = std::chrono::steady_clock::now();
			std::this_thread::sleep_for(kMeasured);
			double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			double cpu = double(CpuTicks(host) - before) / double(sysconf(_SC_CLK_TCK));
			state.counters["core_percent"] = 100 * cpu / seconds;
			state.counters["resident_MB"] = double(ResidentKilobytes(host)) / 1024;
		}
	}
	if (host > 0) {
		kill(host, SIGTERM);
		waitpid(host, &status, 0);
	}
	kill(bus, SIGTERM);
	std::filesystem::remove_all(folder);
}

BENCHMARK(IdleHostWithItemOnTheBus)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
