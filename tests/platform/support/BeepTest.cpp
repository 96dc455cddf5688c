/*
 * Tests the registering and playing of named system sounds without making any noise. The fixture
 * gives each test its own settings folder and a sink that collects the names played. Registered
 * events end up both in this process and in a list file in that folder, and the tests compare the
 * two views. Events known to the process may outlast a test, so names are looked up individually
 * in the merged list instead of comparing it whole.
 */
#include <Beep.h>
#include <SoundHost.h>

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Installs a sink that records what it hears and a private settings folder for the list of
// events, and puts both back afterwards.
class BeepTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fFolder.Path().empty());
		fSettings = fFolder.Path();
		// The sink writes to fHeard through this, so TearDown has to remove it while the fixture
		// still exists.
		fSink = SoundHost::Sinks().Install([this](const char* name) { fHeard.emplace_back(name); });
	}
	void TearDown() override { SoundHost::Sinks().Remove(fSink); }

	// A list that does not exist reads as an empty string.
	std::string EventList() const
	{
		std::ifstream in(fSettings / "system_beep_events");
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	PrivateSettingsFolder fFolder{"beep-test"};
	std::vector<std::string> fHeard;
	std::filesystem::path fSettings;
	int32 fSink = 0;
};

TEST_F(BeepTest, RegisteredEventsAreListedOnce)
{
	EXPECT_EQ(add_system_beep_event("BeepTest one"), B_OK);
	EXPECT_EQ(add_system_beep_event("BeepTest two", 0), B_OK);
	// Registering again succeeds, but must not add a second entry.
	EXPECT_EQ(add_system_beep_event("BeepTest one"), B_OK);
	EXPECT_EQ(add_system_beep_event(nullptr), B_BAD_VALUE);
	EXPECT_EQ(add_system_beep_event(""), B_BAD_VALUE);

	std::vector<std::string> events = SoundHost::Events();
	auto one = std::find(events.begin(), events.end(), "BeepTest one");
	auto two = std::find(events.begin(), events.end(), "BeepTest two");
	ASSERT_NE(one, events.end());
	ASSERT_NE(two, events.end());
	// Events keep the order in which they were registered.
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
	// With one name a line, a line break inside a name would read back as two events, so it is
	// refused and the list stays as it was.
	EXPECT_EQ(add_system_beep_event("BeepTest two\nlines"), B_BAD_VALUE);
	EXPECT_EQ(EventList(), "BeepTest listed\n");

	std::ofstream(fSettings / "system_beep_events", std::ios::app) << "Another Program\n";
	std::vector<std::string> events = SoundHost::Events();
	EXPECT_NE(std::find(events.begin(), events.end(), "Another Program"), events.end());
	// This event is known to the process and also stands in the file, yet it appears once in the
	// merged list.
	EXPECT_EQ(std::count(events.begin(), events.end(), "BeepTest listed"), 1);

	// Without a settings folder the event is known to this process only; no folder is made.
	std::filesystem::path missing = fSettings / "missing";
	// From here on the settings folder is a path that does not exist.
	setenv("XDG_CONFIG_HOME", missing.c_str(), 1);
	EXPECT_EQ(add_system_beep_event("BeepTest unlisted"), B_OK);
	EXPECT_FALSE(std::filesystem::exists(missing));
	events = SoundHost::Events();
	EXPECT_NE(std::find(events.begin(), events.end(), "BeepTest unlisted"), events.end());
}

TEST_F(BeepTest, PlayingReachesTheSinkAndSucceedsWithoutOne)
{
	add_system_beep_event("BeepTest played");
	EXPECT_EQ(system_beep("BeepTest played"), B_OK);
	// An event need not be registered to be played; its name reaches the sink all the same.
	EXPECT_EQ(system_beep("BeepTest never registered"), B_OK);
	EXPECT_EQ(system_beep(nullptr), B_BAD_VALUE);
	EXPECT_EQ(fHeard, (std::vector<std::string>{"BeepTest played", "BeepTest never registered"}));

	// TearDown will remove the same token again, so removing one that is already gone has to be
	// harmless.
	SoundHost::Sinks().Remove(fSink);
	EXPECT_EQ(system_beep("BeepTest played"), B_OK);
	EXPECT_EQ(fHeard.size(), 2u);
}

TEST_F(BeepTest, ASinkMayCallBackIn)
{
	// The sink registers an event while system_beep is still running. If a plain lock were held
	// during the call to the sink and registering took it too, this test would hang. The scoped
	// hook ends with the test body, before TearDown.
	SoundHost::SinkHook::Scoped reentrant(SoundHost::Sinks(), [this](const char* name) {
		fHeard.emplace_back(name);
		add_system_beep_event(name);
	});
	EXPECT_EQ(system_beep("BeepTest reentrant"), B_OK);
	std::vector<std::string> events = SoundHost::Events();
	EXPECT_NE(std::find(events.begin(), events.end(), "BeepTest reentrant"), events.end());
}

} // namespace
