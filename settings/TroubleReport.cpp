#include "TroubleReport.h"

#include <cstdio>

void TroubleReport::Trouble(const std::string& line)
{
	// The line is written under the lock, so that lines of two threads come in the order of
	// the changes they tell.
	std::lock_guard<std::mutex> guard(fLock);
	if (line == fTrouble)
		return;
	fTrouble = line;
	std::fprintf(stderr, "%s\n", line.c_str());
}

void TroubleReport::Fine(const std::string& line)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fTrouble.empty())
		return;
	fTrouble.clear();
	std::fprintf(stderr, "%s\n", line.c_str());
}
