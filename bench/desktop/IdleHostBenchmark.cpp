// What an idle Deskbar host costs on a desktop as a person has it: the share of one core it takes
// and the memory it holds while nothing happens (the budget is under 0.1 % of a core and under
// 10 MB resident). The desktop is the acceptance tests' own (Xvfb, openbox, xfce4-panel, dunst, a
// private session bus); the host runs there with both front ends, the panel showing its item. Its
// first check brings news from a feed peer on 127.0.0.1, which is announced (the sounds, the
// bubble, the blink) and then seen (the bubble's default action) before the measuring starts; the
// next check is an hour away, so the measured time is the pulses, the bus and the display alone.
#include <sys/types.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Desktop.h"
#include "Dunst.h"
#include "Eventually.h"
#include "HostOnDesktop.h"
#include "Panel.h"
#include "PanelCases.h"
#include "Screen.h"
#include "WindowManager.h"

namespace {

using namespace std::chrono_literals;
using namespace acceptance;

constexpr auto kMeasured = 20s;
// The panel's and dunst's answers to the news, the bubble going: over before the measuring.
constexpr auto kSettle = 3s;

// The time the process's threads have run so far, in nanoseconds: clock ticks are too coarse for
// a share that small (one tick in the measured time is 0.05 % of a core). Threads that end while
// it is measured would be lost, but the host starts none while it idles.
double CpuNanoseconds(pid_t pid)
{
	double total = 0;
	std::error_code error;
	for (const auto& task :
	     std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
		std::ifstream schedstat(task.path() / "schedstat");
		double running = 0;
		if (schedstat >> running)
			total += running;
	}
	return total;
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

// The desktop with its panel and notification server, and the host on it once its first news has
// been announced and seen. Members go in reverse order: the host first, the desktop with all it
// started last.
class DesktopAfterNews {
public:
	// Empty once all is as the measuring needs it, else what is not.
	std::string Start()
	{
		fDesktop = std::make_unique<Desktop>(DesktopOptions{.bus = kXfconf});
		if (testing::AssertionResult started = fDesktop->Started(); !started)
			return started.message();
		fScreen = std::make_unique<Screen>(fDesktop->Display());
		if (!fScreen->Ok())
			return "cannot connect to " + fDesktop->Display();
		if (testing::AssertionResult manager =
		            StartWindowManager(*fDesktop, *fScreen, WindowManagerKind::Openbox);
		    !manager)
			return manager.message();
		if (testing::AssertionResult dunst = StartDunst(*fDesktop); !dunst)
			return dunst.message();
		if (testing::AssertionResult panel = StartXfcePanel(*fDesktop, *fScreen, {}, &fPanel); !panel)
			return panel.message();
		// The panel's pixels before the host, once a just-started panel has laid out its plug-ins.
		std::optional<Picture> before =
		        AwaitStill(fScreen->Looker(), fPanel.Area(*fScreen), 1500ms, kAnswerDeadline);
		if (!before)
			return fPanel.name + " keeps changing";

		fHost = std::make_unique<HostOnDesktop>(*fDesktop, FirstItems());
		if (testing::AssertionResult host = fHost->Start(); !host)
			return host.message();
		if (!AwaitChange(fScreen->Looker(), *before, kAnswerDeadline))
			return fPanel.name + " shows no icon";
		for (size_t i = 0; i < FirstItems().size(); i++) {
			if (fHost->Await({"sound", "Newsperch"}).empty())
				return "the news was not announced:\n" + fHost->Errors();
		}
		if (fHost->Await({"icon", "inverted"}).empty())
			return "the icon does not blink";
		if (!Eventually([&] { return DunstDisplayed(*fDesktop).value_or(0) >= 1; }, kAnswerDeadline, 50ms))
			return "dunst shows no bubble";
		if (testing::AssertionResult seen = DunstDefaultAction(*fDesktop); !seen)
			return seen.message();
		if (fHost->Await({"icon", "normal"}).empty())
			return "the icon still blinks after the bubble's default action";
		return "";
	}

	pid_t HostPid() { return fHost->Process().Pid(); }

private:
	std::unique_ptr<Desktop> fDesktop;
	std::unique_ptr<Screen> fScreen;
	Panel fPanel;
	std::unique_ptr<HostOnDesktop> fHost;
};

void IdleHostAfterNewsInAPanel(benchmark::State& state)
{
	DesktopAfterNews desktop;
	if (std::string trouble = desktop.Start(); !trouble.empty()) {
		state.SkipWithError(trouble.c_str());
		return;
	}
	pid_t host = desktop.HostPid();
	std::this_thread::sleep_for(kSettle);
	for (auto _ : state) {
		double before = CpuNanoseconds(host);
		auto start = std::chrono::steady_clock::now();
		std::this_thread::sleep_for(kMeasured);
		double elapsed =
		        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
		state.counters["core_percent"] = 100 * (CpuNanoseconds(host) - before) / elapsed;
		state.counters["resident_MB"] = double(ResidentKilobytes(host)) / 1024;
	}
}

BENCHMARK(IdleHostAfterNewsInAPanel)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
