// The replicant in a process whose files carry no resources of the program: no file is found by
// its signature, so the view has no icon, and goes on without one.
#include "ReplicantTray.h"

#include <AppDefs.h>
#include <Entry.h>
#include <Roster.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace replicant_test;

using ReplicantWithoutIconTest = ReplicantTest;

TEST_F(ReplicantWithoutIconTest, PulsesChecksAndShowsItsMenu)
{
	entry_ref ref;
	ASSERT_NE(be_roster->FindApp(GLOBAL_APP_SIG, &ref), B_OK) << "this test's file must carry no signature";

	auto tray = OpenTray();
	EXPECT_EQ(peer.Connections(), 1u) << "the first pulse checks";
	const std::vector<rgb_color> empty(size_t(kIconSize * kIconSize), kTrayColor);
	EXPECT_EQ(tray->Icon(), empty);

	tray->Notify("Alpha", "http://a.example/");
	tray->Pulse();
	EXPECT_EQ(tray->Icon(), empty) << "nothing to blink";
	EXPECT_EQ(beeps.Records(), std::vector<std::string>{"Newsperch"});
	EXPECT_EQ(NewsItems(*tray), std::vector<std::string>{"Alpha"});
}

} // namespace
