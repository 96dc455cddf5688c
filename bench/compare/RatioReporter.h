// The console report of the comparison benchmarks, followed by a table that sets the median time
// of each of the other libraries beside ours for the same work. Benchmarks are named
// "Work/implementation", with an optional argument, the size of the work ("LoadMB/ours/10"); the
// implementation "ours" is the one the others are measured against. For each benchmark run at
// several sizes a second table gives the exponent k of the time's growth, n^k, fitted to the
// medians by least squares on their logarithms. Needs repetitions (--benchmark_repetitions) for
// its medians; without them it prints no table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run>& runs) override;
	void Finalize() override;

private:
	struct Result {
		double medianNanoseconds = 0;
		double deviationNanoseconds = 0;
		// Negative where the benchmark counts none.
		double allocationsPerKey = -1;
	};

	// Works in the order in which they first ran, and their implementations likewise.
	std::vector<std::string> fWorks;
	std::map<std::string, std::vector<std::string>> fImplementations;
	std::map<std::string, Result> fResults;
	// For each "Work/implementation" run at several sizes: the sizes and their median times, in
	// the order they ran.
	std::vector<std::string> fSeriesOrder;
	std::map<std::string, std::vector<std::pair<double, double>>> fSeries;
};
