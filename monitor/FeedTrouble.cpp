#include "FeedTrouble.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

struct Trouble {
	std::mutex lock;
	// Guarded by lock: the last check that finished connecting, or failing to, failed.
	bool failing = false;
};

Trouble& TheTrouble()
{
	// Never destroyed: a check thread may still end after main has returned.
	static Trouble* trouble = new Trouble;
	return *trouble;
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
	return std::string(proxy ? "the proxy " : "") + host + " port " + std::to_string(port);
}

} // namespace

void ReportFeedConnectFailed(const char* host, int port, bool proxy, status_t status)
{
	Trouble& trouble = TheTrouble();
	// Printed under the lock, so that the lines of overlapping checks come in the order of the
	// changes they tell.
	std::lock_guard<std::mutex> guard(trouble.lock);
	if (trouble.failing)
		return;
	trouble.failing = true;
	std::fprintf(stderr, "Newsperch: cannot connect to %s: %s; the checks go on\n",
	             Where(host, port, proxy).c_str(), Reason(status));
}

void ReportFeedConnected(const char* host, int port, bool proxy)
{
	Trouble& trouble = TheTrouble();
	std::lock_guard<std::mutex> guard(trouble.lock);
	if (!trouble.failing)
		return;
	trouble.failing = false;
	std::fprintf(stderr, "Newsperch: connected to %s again\n", Where(host, port, proxy).c_str());
}
