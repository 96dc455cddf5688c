/*
 * Words the outcome of a connect attempt and passes it to one process-wide TroubleReport, failures
 * through Trouble and successes through Fine.
 */
#include "FeedTrouble.h"

#include <TroubleReport.h>

#include <string>

namespace {

TroubleReport& TheReport()
{
	// Never destroyed: a check thread may still end after main has returned.
	static TroubleReport* report = new TroubleReport;
	// The first call makes the report; C++ runs a local static's initialiser once even when two
	// check threads arrive together.
	return *report;
}

const char* Reason(status_t status)
{
	switch (status) {
	case B_NAME_NOT_FOUND:
		return "the name is not known";
	case B_TIMED_OUT:
		return "no answer in time";
	case B_BAD_VALUE:
		return "no such port";
	default:
		return "the connection was refused";
	}
}

std::string Where(const char* host, int port, bool proxy)
{
	// Gives "the proxy h port 8080" for a proxy h, and "h port 80" for a site h.
	return std::string(proxy ? "the proxy " : "") + host + " port " + std::to_string(port);
}

} // namespace

void ReportFeedConnectFailed(const char* host, int port, bool proxy, status_t status)
{
	TheReport().Trouble("Newsperch: cannot connect to " + Where(host, port, proxy) + ": " + Reason(status) +
	                    "; the checks go on");
}

void ReportFeedConnected(const char* host, int port, bool proxy)
{
	TheReport().Fine("Newsperch: connected to " + Where(host, port, proxy) + " again");
}
