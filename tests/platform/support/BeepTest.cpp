#include <Beep.h>
#include <BeepSink.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Installs a sink that records what it hears and puts the previous sink back afterwards.
class BeepTest : public testing::Test {
protected:
	void SetUp() override
	{
		fPrevious = set_system_beep_sink([this](const char* name) { fHeard.emplace_back(name); });
	}
	void TearDown() override { set_system_beep_sink(fPrevious); }

	std::vector<std::string> fHeard;

private:
	beep_sink fPrevious;
};

TEST_F(BeepTest, RegisteredEventsAreListedOnce)
{
	EXPECT_EQ(add_system_beep_event("BeepTest one"), B_OK);
	EXPECT_EQ(add_system_beep_event("BeepTest two", 0), B_OK);
	EXPECT_EQ(add_system_beep_event("BeepTest one"), B_OK);
	EXPECT_EQ(add_system_beep_event(nullptr), B_BAD_VALUE);
	EXPECT_EQ(add_system_beep_event(""), B_BAD_VALUE);

	std::vector<std::string> events = system_beep_events();
	auto one = std::find(events.begin(), events.end(), "BeepTest one");
	auto two = std::find(events.begin(), events.end(), "BeepTest two");
	ASSERT_NE(one, events.end());
	ASSERT_NE(two, events.end());
	EXPECT_LT(one, two);
	EXPECT_EQ(std::count(events.begin(), events.end(), "BeepTest one"), 1);
}

TEST_F(BeepTest, PlayingReachesTheSinkAndSucceedsWithoutOne)
{
	add_system_beep_event("BeepTest played");
	EXPECT_EQ(system_beep("BeepTest played"), B_OK);
	EXPECT_EQ(system_beep("BeepTest never registered"), B_OK);
	EXPECT_EQ(system_beep(nullptr), B_BAD_VALUE);
	EXPECT_EQ(fHeard, (std::vector<std::string>{"BeepTest played", "BeepTest never registered"}));

	beep_sink mine = set_system_beep_sink(nullptr);
	EXPECT_TRUE(static_cast<bool>(mine));
	EXPECT_EQ(system_beep("BeepTest played"), B_OK);
	EXPECT_EQ(fHeard.size(), 2u);
	set_system_beep_sink(mine);
}

TEST_F(BeepTest, ASinkMayCallBackIn)
{
	set_system_beep_sink([this](const char* name) {
		fHeard.emplace_back(name);
		add_system_beep_event(name);
	});
	EXPECT_EQ(system_beep("BeepTest reentrant"), B_OK);
	std::vector<std::string> events = system_beep_events();
	EXPECT_NE(std::find(events.begin(), events.end(), "BeepTest reentrant"), events.end());
}

} // namespace
