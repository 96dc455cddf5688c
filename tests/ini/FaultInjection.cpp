/*
 * Keeps a countdown for each fault point, separately in each thread: ScopedFault sets it and
 * clears it again, and Fail counts it down until the fault fires, once.
 */
#include "FaultInjection.h"

#include <array>
#include <utility>

namespace {

struct Armed {
	bool active = false;
	int remaining = 0;
	bool fired = false;
	std::function<void()> watch;
};

// Index is the last point.
constexpr size_t kPoints = static_cast<size_t>(IniFaults::Point::Index) + 1;

thread_local std::array<Armed, kPoints> armed;

Armed& ArmedAt(IniFaults::Point point)
{
	return armed[static_cast<size_t>(point)];
}

} // namespace

bool IniFaults::Fail(Point point)
{
	Armed& at = ArmedAt(point);
	if (!at.active || at.fired)
		return false;
	if (at.watch)
		at.watch();
	// With n = 3, the first two checks leave 2 and 1 and pass; the third leaves 0 and fails.
	if (--at.remaining > 0)
		return false;
	at.fired = true;
	return true;
}

ScopedFault::ScopedFault(IniFaults::Point point, int n, std::function<void()> watch) : fPoint(point)
{
	ArmedAt(point) = Armed{true, n, false, std::move(watch)};
}

ScopedFault::~ScopedFault()
{
	ArmedAt(fPoint) = Armed{};
}

bool ScopedFault::Fired() const
{
	return ArmedAt(fPoint).fired;
}
