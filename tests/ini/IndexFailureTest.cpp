// Memory for an index that runs out: the list is searched from its start instead, and every
// call still gives what the plain model gives; no exception comes of it.
#include "FaultInjection.h"
#include "IndexModel.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(IndexFailureTest, AnIndexThatCannotBeMadeOrGrownChangesNoResult)
{
	// Every one of the first failures, then a sample of later ones.
	int n = 1;
	for (; n <= 200; n += n < 20 ? 1 : 9) {
		SCOPED_TRACE(n);
		std::mt19937 random(7);
		const Chooser choose = [&](uint32_t bound) {
			return std::uniform_int_distribution<uint32_t>(0, bound - 1)(random);
		};
		ScopedFault fault(IniFaults::Point::Index, n);
		EXPECT_EQ(RunAgainstModel(
		                  choose, [] { return true; }, 600),
		          "");
		if (!fault.Fired())
			break;
	}
	// The run makes and grows indexes many times over.
	EXPECT_GT(n, 20);
}

} // namespace
