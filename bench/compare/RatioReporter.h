// The console report of the comparison benchmarks, followed by a table that sets the median time
// of each of the other libraries beside ours for the same work. Benchmarks are named
// "Work/implementation"; the implementation "ours" is the one the others are measured against.
// Needs repetitions (--benchmark_repetitions) for its medians; without them it prints no table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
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
};
