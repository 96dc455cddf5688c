// The registry of sound events as other processes share it through the list file: names it
// takes, lines that others append while it runs, and what an item brings to the Deskbar.
#include <Beep.h>
#include <SoundHost.h>

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class BeepRegistryTest : public testing::Test {
protected:
	std::string EventList() const { return ReadFile(fFolder.Path() / "system_beep_events"); }
	void Append(const std::string& text) const
	{
		std::ofstream(fFolder.Path() / "system_beep_events", std::ios::app) << text;
	}
	static bool Has(const std::vector<std::string>& events, const std::string& name)
	{
		return std::find(events.begin(), events.end(), name) != events.end();
	}

	PrivateSettingsFolder fFolder{"beep-registry-test"};
};

TEST_F(BeepRegistryTest, NamesAreOneLineOfBoundedLength)
{
	struct Case {
		std::string name;
		status_t want;
	};
	const Case cases[] = {
	        {std::string(B_BEEP_EVENT_NAME_LENGTH, 'n'), B_OK},
	        {std::string(B_BEEP_EVENT_NAME_LENGTH + 1, 'n'), B_BAD_VALUE},
	        {"Registry\rcarriage", B_BAD_VALUE},
	        {"Registry trailing line\n", B_BAD_VALUE},
	        {"Registry UTF-8 \xc3\xa9v\xc3\xa9nement", B_OK},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name.substr(0, 40));
		EXPECT_EQ(add_system_beep_event(c.name.c_str()), c.want);
		EXPECT_EQ(Has(SoundHost::Events(), c.name), c.want == B_OK);
	}
	EXPECT_EQ(EventList(),
	          std::string(B_BEEP_EVENT_NAME_LENGTH, 'n') + "\nRegistry UTF-8 \xc3\xa9v\xc3\xa9nement\n");
}

// The list is read once and then from where it grew: what another program appends meanwhile is
// seen, a line it is still writing is taken once it is whole, and a name it listed first is not
// listed twice.
TEST_F(BeepRegistryTest, WhatOthersAppendIsSeenAndNotListedAgain)
{
	ASSERT_EQ(add_system_beep_event("Registry mine"), B_OK);
	Append("Registry theirs\nRegistry half");
	std::vector<std::string> events = SoundHost::Events();
	EXPECT_TRUE(Has(events, "Registry theirs"));
	EXPECT_FALSE(Has(events, "Registry half"));
	EXPECT_FALSE(Has(events, "Registry"));

	Append(" written\n");
	ASSERT_EQ(add_system_beep_event("Registry theirs"), B_OK);
	ASSERT_EQ(add_system_beep_event("Registry mine"), B_OK);
	events = SoundHost::Events();
	EXPECT_TRUE(Has(events, "Registry half written"));
	EXPECT_EQ(std::count(events.begin(), events.end(), "Registry theirs"), 1);
	EXPECT_EQ(EventList(), "Registry mine\nRegistry theirs\nRegistry half written\n");

	// An item brings only the events of its own program, each once.
	std::vector<std::string> own = SoundHost::OwnEvents();
	EXPECT_EQ(std::count(own.begin(), own.end(), "Registry mine"), 1);
	EXPECT_TRUE(Has(own, "Registry theirs"));
	EXPECT_FALSE(Has(own, "Registry half written"));
}

// A name registered while the settings folder is missing is listed once the folder is there and
// the name is registered again.
TEST_F(BeepRegistryTest, ANameThatCouldNotBeListedIsListedAtTheNextRegistration)
{
	const std::filesystem::path later = fFolder.Path() / "later";
	EnvironmentValue settings("XDG_CONFIG_HOME", later.string());
	ASSERT_EQ(add_system_beep_event("Registry before the folder"), B_OK);
	EXPECT_FALSE(std::filesystem::exists(later));

	ASSERT_TRUE(std::filesystem::create_directory(later));
	ASSERT_EQ(add_system_beep_event("Registry before the folder"), B_OK);
	EXPECT_EQ(ReadFile(later / "system_beep_events"), "Registry before the folder\n");
}

} // namespace
