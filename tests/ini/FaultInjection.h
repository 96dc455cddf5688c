// Arms the fault points of the test build of the INI engine. The state is per thread, so each
// test arms only its own engine calls.
#pragma once

#include "IniFaults.h"

// While alive, the n-th check of point from now on (1 is the next one) fails; every other
// check passes. Fired tells whether the engine reached that check.
class ScopedFault {
public:
	ScopedFault(IniFaults::Point point, int n);
	~ScopedFault();
	ScopedFault(const ScopedFault&) = delete;
	ScopedFault& operator=(const ScopedFault&) = delete;

	bool Fired() const;
};
