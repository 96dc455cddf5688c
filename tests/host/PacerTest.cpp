// The pace of what peers ask of the views: a burst, then refusals until time has passed, each
// peer on its own.
#include <Pacer.h>

#include "Eventually.h"

#include <gtest/gtest.h>

namespace {

using DeskbarHost::Pacer;
using namespace std::chrono_literals;

TEST(PacerTest, ABurstPassesAndWhatComesFasterIsRefusedUntilTimeHasPassed)
{
	Pacer pacer(3, 1h);
	for (int i = 0; i < 3; i++)
		EXPECT_TRUE(pacer.Allow(":1.7")) << i;
	EXPECT_FALSE(pacer.Allow(":1.7"));
	EXPECT_FALSE(pacer.Allow(":1.7")) << "a refusal earns nothing";
	EXPECT_TRUE(pacer.Allow(":1.8")) << "another peer has its own burst";

	Pacer quick(1, 1ms);
	EXPECT_TRUE(quick.Allow("panel"));
	EXPECT_TRUE(Eventually([&] { return quick.Allow("panel"); }, 5s));
}

TEST(PacerTest, PeersBeyondTheBoundAreForgottenOldestFirst)
{
	Pacer pacer(1, 1h, 2);
	EXPECT_TRUE(pacer.Allow("a"));
	EXPECT_TRUE(pacer.Allow("b"));
	EXPECT_FALSE(pacer.Allow("a"));
	EXPECT_TRUE(pacer.Allow("c")) << "a third peer pushes out the first";
	EXPECT_TRUE(pacer.Allow("a")) << "forgotten, it starts again with its burst";
	EXPECT_FALSE(pacer.Allow("c"));
}

} // namespace
