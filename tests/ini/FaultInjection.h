// Arms the fault points of the test build of the INI engine. The state is per thread, so each
// test arms only its own engine calls.
#pragma once

#include "IniFaults.h"

#include <functional>

// While alive, the n-th check of point from now on (1 is the next one) fails; every other
// check of that point passes. Fired tells whether the engine reached that check. A watch, when
// given, runs at every check of point before it is decided, so that a test sees what the engine
// has made so far. Faults of different points may be armed at once, one of each.
class ScopedFault {
public:
	ScopedFault(IniFaults::Point point, int n, std::function<void()> watch = {});
	~ScopedFault();
	ScopedFault(const ScopedFault&) = delete;
	ScopedFault& operator=(const ScopedFault&) = delete;

	bool Fired() const;

private:
	IniFaults::Point fPoint;
};
