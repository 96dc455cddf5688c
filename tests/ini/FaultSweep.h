// Runs an engine call with one chosen fault point failing.
#pragma once

#include "FaultInjection.h"

#include <IniFile.h>

#include <gtest/gtest.h>

#include <functional>

// Runs op with the n-th allocation failing. True when op passed IniFile::EInsufficientMemory
// on; false when op finished without reaching its n-th allocation, which ends a sweep over n.
inline bool FailsAtAllocation(int n, const std::function<void()>& op)
{
	bool threw = false;
	bool fired = false;
	{
		ScopedFault fault(IniFaults::Point::Allocation, n);
		try {
			op();
		} catch (const IniFile::EInsufficientMemory&) {
			threw = true;
		}
		fired = fault.Fired();
	}
	EXPECT_EQ(threw, fired) << "a failed allocation must surface as EInsufficientMemory, and only then";
	return fired;
}

// Sweeps n far beyond what any of these calls allocates; reaching it means a runaway call.
constexpr int kMaxSweep = 2000;
