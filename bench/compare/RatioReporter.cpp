/*
 * Gathers benchmark results while the library runs and turns them into two comparison tables at
 * the end. ReportRuns passes each batch on to the console report, then files the median and
 * standard deviation under a key made of work, size and implementation; Finalize reads those maps
 * after the last batch. Names also go into vectors, because the maps sort by key and would lose
 * the order in which the works ran. Times are stored in nanoseconds, so benchmarks that report in
 * different units can be divided by one another.
 */
#include "RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

// The library's multiplier is the number of units in a second, so dividing gives seconds: 2.5 ms
// is 2.5 / 1e3 * 1e9 = 2,500,000 ns.
double Nanoseconds(const benchmark::BenchmarkReporter::Run& run, double value)
{
	return value / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
}

// A time of nanoseconds in the unit that keeps it between 1 and 1000.
std::string Readable(double nanoseconds)
{
	const char* unit = "ns";
	double value = nanoseconds;
	if (value >= 1e6) {
		value /= 1e6;
		unit = "ms";
	} else if (value >= 1e3) {
		value /= 1e3;
		unit = "us";
	}
	char text[32];
	std::snprintf(text, sizeof text, "%.3g %s", value, unit);
	return text;
}

// Gives the deviation as a percentage of the median: 2,500,000 and 50,000 become "2.5 ms +-2%". A
// median of 0 shows 0% instead of dividing by it.
std::string WithSpread(double median, double deviation)
{
	char text[48];
	std::snprintf(text, sizeof text, "%s +-%.0f%%", Readable(median).c_str(),
	              median > 0 ? 100 * deviation / median : 0.0);
	return text;
}

// The slope of log(time) over log(size), fitted by least squares.
double FittedExponent(const std::vector<std::pair<double, double>>& points)
{
	// The slope is covariance over variance of the logarithms: sizes 1 and 10 with times 5 and 500
	// give k = 2. Sizes and times must be above 0 for their logarithms to be finite.
	double meanX = 0;
	double meanY = 0;
	for (const auto& [size, time] : points) {
		meanX += std::log(size);
		meanY += std::log(time);
	}
	meanX /= static_cast<double>(points.size());
	meanY /= static_cast<double>(points.size());
	double covariance = 0;
	double variance = 0;
	for (const auto& [size, time] : points) {
		covariance += (std::log(size) - meanX) * (std::log(time) - meanY);
		variance += (std::log(size) - meanX) * (std::log(size) - meanX);
	}
	// The variance is 0 when all sizes are equal, which leaves no slope to fit.
	return variance > 0 ? covariance / variance : 0.0;
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
	ConsoleReporter::ReportRuns(runs);
	for (const Run& run : runs) {
		// Medians and deviations come only as aggregate runs; single repetitions would otherwise
		// enter the tables as works without a time.
		if (run.run_type != Run::RT_Aggregate || run.error_occurred)
			continue;
		const std::string& name = run.run_name.function_name;
		const size_t slash = name.rfind('/');
		if (slash == std::string::npos)
			continue;
		const std::string& size = run.run_name.args;
		// The size moves from the end into the work, so only equal sizes are compared:
		// "LoadMB/ours" with argument "10" becomes work "LoadMB/10", implementation "ours".
		const std::string work = name.substr(0, slash) + (size.empty() ? "" : "/" + size);
		const std::string implementation = name.substr(slash + 1);
		const std::string key = work + "/" + implementation;
		// This test must precede the operator[] below, which creates the entry; the same holds for
		// fResults.
		if (fImplementations.find(work) == fImplementations.end())
			fWorks.push_back(work);
		std::vector<std::string>& implementations = fImplementations[work];
		if (fResults.find(key) == fResults.end())
			implementations.push_back(implementation);
		Result& result = fResults[key];
		if (run.aggregate_name == "median") {
			result.medianNanoseconds = Nanoseconds(run, run.GetAdjustedRealTime());
			// An argument that does not start with a number parses as 0 and stays out of the
			// growth series.
			const double n = size.empty() ? 0 : std::strtod(size.c_str(), nullptr);
			if (n > 0) {
				if (fSeries.find(name) == fSeries.end())
					fSeriesOrder.push_back(name);
				// Keyed by the name without its size, so the medians of all sizes gather in one
				// series.
				fSeries[name].push_back({n, result.medianNanoseconds});
			}
			const auto counter = run.counters.find("allocs/key");
			if (counter != run.counters.end())
				result.allocationsPerKey = counter->second.value;
		} else if (run.aggregate_name == "stddev") {
			result.deviationNanoseconds = Nanoseconds(run, run.GetAdjustedRealTime());
		}
	}
}

void RatioReporter::Finalize()
{
	ConsoleReporter::Finalize();
	if (fWorks.empty())
		return;
	std::ostream& out = GetOutputStream();
	char line[256];
	out << "\nMedian real time, +- one standard deviation; ratio = other's time / ours (above 1: we are "
	       "faster)\n";
	std::snprintf(line, sizeof line, "%-22s %-20s %-8s %-14s %-20s %-8s %s\n", "work", "ours", "allocs",
	              "other", "time", "allocs", "ratio");
	out << line;
	for (const std::string& work : fWorks) {
		// Without a result of ours there is nothing to divide by, so the work gets no rows.
		const auto ours = fResults.find(work + "/ours");
		if (ours == fResults.end())
			continue;
		const Result& reference = ours->second;
		for (const std::string& implementation : fImplementations[work]) {
			if (implementation == "ours")
				continue;
			const Result& other = fResults[work + "/" + implementation];
			char ourAllocations[16] = "";
			char otherAllocations[16] = "";
			if (reference.allocationsPerKey >= 0)
				std::snprintf(ourAllocations, sizeof ourAllocations, "%.2f", reference.allocationsPerKey);
			if (other.allocationsPerKey >= 0)
				std::snprintf(otherAllocations, sizeof otherAllocations, "%.2f", other.allocationsPerKey);
			std::snprintf(
			        line, sizeof line, "%-22s %-20s %-8s %-14s %-20s %-8s %.2f\n", work.c_str(),
			        WithSpread(reference.medianNanoseconds, reference.deviationNanoseconds).c_str(),
			        ourAllocations, implementation.c_str(),
			        WithSpread(other.medianNanoseconds, other.deviationNanoseconds).c_str(), otherAllocations,
			        reference.medianNanoseconds > 0 ? other.medianNanoseconds / reference.medianNanoseconds
			                                        : 0.0);
			out << line;
		}
	}
	bool headed = false;
	for (const std::string& name : fSeriesOrder) {
		const auto& points = fSeries[name];
		if (points.size() < 2)
			continue;
		if (!headed) {
			out << "\nGrowth of the median time with the size n of the work: n^k fitted over the sizes run\n";
			std::snprintf(line, sizeof line, "%-32s %-24s %s\n", "work", "sizes", "k");
			out << line;
			headed = true;
		}
		char sizes[64];
		// Shows the first and last size in run order.
		std::snprintf(sizes, sizeof sizes, "%g to %g", points.front().first, points.back().first);
		std::snprintf(line, sizeof line, "%-32s %-24s %.2f\n", name.c_str(), sizes, FittedExponent(points));
		out << line;
	}
	out.flush();
}
