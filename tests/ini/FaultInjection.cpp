#include "FaultInjection.h"

#include <utility>

namespace {

struct Armed {
	bool active = false;
	IniFaults::Point point = IniFaults::Point::Allocation;
	int remaining = 0;
	bool fired = false;
	std::function<void()> watch;
};

thread_local Armed armed;

} // namespace

bool IniFaults::Fail(Point point)
{
	if (!armed.active || armed.point != point || armed.fired)
		return false;
	if (armed.watch)
		armed.watch();
	if (--armed.remaining > 0)
		return false;
	armed.fired = true;
	return true;
}

ScopedFault::ScopedFault(IniFaults::Point point, int n, std::function<void()> watch)
{
	armed = Armed{true, point, n, false, std::move(watch)};
}

ScopedFault::~ScopedFault()
{
	armed = Armed{};
}

bool ScopedFault::Fired() const
{
	return armed.fired;
}
