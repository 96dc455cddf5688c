// Says on standard error when a kind of trouble starts and when it ends, not each time it is met
// again: a poll that fails like the one before says nothing. Safe on any thread.
#pragma once

#include <mutex>
#include <string>

class TroubleReport {
public:
	// Writes line, with a line end, unless it is the trouble said last and not ended since; a
	// trouble of another line is said at once.
	void Trouble(const std::string& line);
	// Writes line, with a line end, when a trouble was said and not ended since; it then ends.
	void Fine(const std::string& line);

private:
	std::mutex fLock;
	// Guarded by fLock: the trouble said last, empty when there is none.
	std::string fTrouble;
};
