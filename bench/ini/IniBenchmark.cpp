// Load and Store of a settings-sized document and of a large one, timed as a caller waits for
// them: a load until the document is there (not its destruction), a store until it is on disk.
#include <IniFile.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// sections by keys; the settings file is one section of four keys.
IniFile MakeDocument(int sections, int keys)
{
	IniFile document;
	for (int s = 0; s < sections; s++) {
		const std::string section = "Section" + std::to_string(s);
		for (int k = 0; k < keys; k++)
			document.WriteString(section.c_str(), ("Key" + std::to_string(k)).c_str(),
			                     "a value of some length, like a proxy host name");
	}
	return document;
}

std::string BenchPath(const char* name)
{
	return (std::filesystem::temp_directory_path() / name).string();
}

void BM_Load(benchmark::State& state)
{
	const std::string path = BenchPath("ini-bench-load.ini");
	IniFile source = MakeDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
	if (!source.Store(path.c_str(), false)) {
		state.SkipWithError("cannot write the input");
		return;
	}
	const auto bytes = std::filesystem::file_size(path);
	for (auto _ : state) {
		IniFile document;
		const auto start = std::chrono::steady_clock::now();
		document.Load(path.c_str(), false);
		const auto end = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(document.sections.head);
		state.SetIterationTime(std::chrono::duration<double>(end - start).count());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
	std::remove(path.c_str());
}

void BM_Store(benchmark::State& state)
{
	const std::string path = BenchPath("ini-bench-store.ini");
	IniFile document = MakeDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
	for (auto _ : state)
		benchmark::DoNotOptimize(document.Store(path.c_str(), false));
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
	std::remove(path.c_str());
}

// One large section: its keys are found through the list's index, so the load grows with the keys.
BENCHMARK(BM_Load)
        ->Args({1, 4})
        ->Args({200, 50})
        ->Args({1, 1000})
        ->Args({1, 3000})
        ->Args({1, 10000})
        ->Args({1, 100000})
        ->UseManualTime();
// Store waits for fsync: the processor time would leave most of the wait out.
BENCHMARK(BM_Store)->Args({1, 4})->Args({200, 50})->UseRealTime();

} // namespace

BENCHMARK_MAIN();
