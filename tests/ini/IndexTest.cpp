// The index beside long lists: random sequences of public calls give what a plain model of lists
// searched from their start gives, at every step.
#include "IndexModel.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(IndexTest, RandomCallsAgreeWithAPlainModel)
{
	for (uint32_t seed = 1; seed <= 12; seed++) {
		SCOPED_TRACE(seed);
		std::mt19937 random(seed);
		const Chooser choose = [&](uint32_t bound) {
			return std::uniform_int_distribution<uint32_t>(0, bound - 1)(random);
		};
		EXPECT_EQ(RunAgainstModel(
		                  choose, [] { return true; }, 2500),
		          "");
	}
}

} // namespace
