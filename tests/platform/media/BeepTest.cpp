#include <Beep.h>
#include <SoundHost.h>

#include "HookRecorder.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Installs a sink that records what it hears and a private settings folder for the list of
// events, and puts both back afterwards.
class BeepTest : public testing::Test {
protected:
	void SetUp() override { ASSERT_FALSE(fFolder.Path().empty()); }

	std::string EventList() const { return ReadFile(fSettings / "system_beep_events"); }

	PrivateSettingsFolder fFolder{"beep-test"};
	const std::filesystem::path fSettings = fFolder.Path();
	HookRecorder<SoundHost::SinkHook, std::string> fHeard{SoundHost::Sinks(),
	                                                      [](const char* name) { return name; }};
};

TEST_F(BeepTest, RegisteredEventsAreListedOnce)
{
	EXPECT_EQ(add_system_beep_event("BeepTest one"), B_OK);
	EXPECT_EQ(add_system_beep_event("BeepTest two", 0), B_OK);
	EXPECT_EQ(add_system_beep_event("BeepTest one"), B_OK);
	EXPECT_EQ(add_system_beep_event(nullptr), B_BAD_VALUE);
	EXPECT_EQ(add_system_beep_event(""), B_BAD_VALUE);

	std::vector<std::string> events = SoundHost::Events();
	auto one = std::find(events.begin(), events.end(), "BeepTest one");
	auto two = std::find(events.begin(), events.end(), "BeepTest two");
	ASSERT_NE(one, events.end());
	ASSERT_NE(two, events.end());
	EXPECT_LT(one, two);
	EXPECT_EQ(std::count(events.begin(), events.end(), "BeepTest one"), 1);
}

// Another process (the Deskbar's) learns the events of a program from the list in the settings
// folder, which holds each name once, one a line.
TEST_F(BeepTest, RegisteredEventsAreListedForOtherProcesses)
{
	ASSERT_EQ(add_system_beep_event("BeepTest listed"), B_OK);
	ASSERT_EQ(add_system_beep_event("BeepTest listed"), B_OK);
	EXPECT_EQ(EventList(), "BeepTest listed\n");
	EXPECT_EQ(add_system_beep_event("BeepTest two\nlines"), B_BAD_VALUE);
	EXPECT_EQ(EventList(), "BeepTest listed\n");

	std::ofstream(fSettings / "system_beep_events", std::ios::app) << "Another Program\n";
	std::vector<std::string> events = SoundHost::Events();
	EXPECT_NE(std::find(events.begin(), events.end(), "Another Program"), events.end());
	EXPECT_EQ(std::count(events.begin(), events.end(), "BeepTest listed"), 1);

	// Without a settings folder the event is known to this process only; no folder is made.
	std::filesystem::path missing = fSettings / "missing";
	EnvironmentValue noFolder("XDG_CONFIG_HOME", missing.string());
	EXPECT_EQ(add_system_beep_event("BeepTest unlisted"), B_OK);
	EXPECT_FALSE(std::filesystem::exists(missing));
	events = SoundHost::Events();
	EXPECT_NE(std::find(events.begin(), events.end(), "BeepTest unlisted"), events.end());
}

TEST_F(BeepTest, PlayingReachesTheSinkAndSucceedsWithoutOne)
{
	add_system_beep_event("BeepTest played");
	EXPECT_EQ(system_beep("BeepTest played"), B_OK);
	EXPECT_EQ(system_beep("BeepTest never registered"), B_OK);
	EXPECT_EQ(system_beep(nullptr), B_BAD_VALUE);
	EXPECT_EQ(fHeard.Records(), (std::vector<std::string>{"BeepTest played", "BeepTest never registered"}));

	fHeard.Remove();
	EXPECT_EQ(system_beep("BeepTest played"), B_OK);
	EXPECT_EQ(fHeard.Count(), 2u);
}

TEST_F(BeepTest, ASinkMayCallBackIn)
{
	// A sink installed after the recorder's answers in its place.
	std::vector<std::string> heard;
	SoundHost::SinkHook::Scoped reentrant(SoundHost::Sinks(), [&heard](const char* name) {
		heard.emplace_back(name);
		add_system_beep_event(name);
	});
	EXPECT_EQ(system_beep("BeepTest reentrant"), B_OK);
	EXPECT_EQ(heard, std::vector<std::string>{"BeepTest reentrant"});
	EXPECT_EQ(fHeard.Count(), 0u);
	std::vector<std::string> events = SoundHost::Events();
	EXPECT_NE(std::find(events.begin(), events.end(), "BeepTest reentrant"), events.end());
}

} // namespace
