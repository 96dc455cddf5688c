/*
 * Keeps one process-wide map from an exact (host, port) pair to the address and port that replace
 * it. Adding, removing and finding each take the table's mutex before touching the map, so tests
 * may change redirects while other threads look them up.
 */
#include <NetTesting.h>

#include <map>
#include <mutex>
#include <utility>

namespace {

struct Target {
	std::string address;
	int port;
};

struct RedirectTable {
	std::mutex lock;
	std::map<std::pair<std::string, int>, Target> entries;
};

RedirectTable& Table()
{
	// Never destroyed: a detached check may still connect after main has returned.
	static RedirectTable* table = new RedirectTable;
	return *table;
}

} // namespace

void add_net_redirect(const char* host, int port, const char* toAddress, int toPort)
{
	if (host == nullptr || toAddress == nullptr)
		return;
	RedirectTable& table = Table();
	std::lock_guard<std::mutex> guard(table.lock);
	// Replaces an earlier target of the same pair, so one removal leaves no redirect behind.
	table.entries[{host, port}] = Target{toAddress, toPort};
}

void remove_net_redirect(const char* host, int port)
{
	if (host == nullptr)
		return;
	RedirectTable& table = Table();
	std::lock_guard<std::mutex> guard(table.lock);
	table.entries.erase({host, port});
}

bool find_net_redirect(const char* host, int port, std::string* toAddress, int* toPort)
{
	RedirectTable& table = Table();
	// Held while the strings are copied out, as a removal meanwhile would free the entry.
	std::lock_guard<std::mutex> guard(table.lock);
	auto found = table.entries.find({host, port});
	if (found == table.entries.end())
		return false;
	*toAddress = found->second.address;
	*toPort = found->second.port;
	return true;
}
