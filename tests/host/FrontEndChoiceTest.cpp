// Which front ends the host runs: the option, what can be reached, and the rule between them.
#include <FrontEndChoice.h>

#include <gtest/gtest.h>

#include "LoopbackSocket.h"
#include "TestFolders.h"

using namespace DeskbarHost;

namespace {

TEST(FrontEndChoiceTest, ModesAreParsedByTheirNamesOnly)
{
	struct Case {
		const char* value;
		bool valid;
		FrontEndMode want;
	} cases[] = {
	        {"text", true, FrontEndMode::Text},       {"desktop", true, FrontEndMode::Desktop},
	        {"both", true, FrontEndMode::Both},       {"", false, FrontEndMode::Automatic},
	        {"Text", false, FrontEndMode::Automatic}, {"x11", false, FrontEndMode::Automatic},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.value);
		FrontEndMode mode = FrontEndMode::Automatic;
		EXPECT_EQ(ParseFrontEndMode(c.value, &mode), c.valid);
		EXPECT_EQ(mode, c.want);
	}
}

TEST(FrontEndChoiceTest, TheRuleJoinsTheModeAndWhatCanBeReached)
{
	struct Case {
		const char* what;
		FrontEndMode mode;
		bool bus, display;
		bool ok, text, tray, shown;
	} cases[] = {
	        {"automatic, nothing there", FrontEndMode::Automatic, false, false, true, true, false, false},
	        {"automatic, a bus", FrontEndMode::Automatic, true, false, true, false, true, false},
	        {"automatic, a display", FrontEndMode::Automatic, false, true, true, false, false, true},
	        {"automatic, both", FrontEndMode::Automatic, true, true, true, false, true, true},
	        {"text, whatever is there", FrontEndMode::Text, true, true, true, true, false, false},
	        {"desktop, nothing there", FrontEndMode::Desktop, false, false, false, false, false, false},
	        {"desktop, a display", FrontEndMode::Desktop, false, true, true, false, false, true},
	        {"both, nothing there", FrontEndMode::Both, false, false, false, false, false, false},
	        {"both, a bus", FrontEndMode::Both, true, false, true, true, true, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		DesktopReach reach;
		reach.sessionBus = c.bus;
		reach.busInfo = c.bus ? "unix:path=/run/bus" : "no DBUS_SESSION_BUS_ADDRESS";
		reach.display = c.display;
		reach.displayInfo = c.display ? ":5" : "no DISPLAY";
		FrontEndPlan plan;
		std::string error;
		ASSERT_EQ(PlanFrontEnds(c.mode, reach, &plan, &error), c.ok) << error;
		if (!c.ok) {
			// One line that says what is missing.
			EXPECT_NE(error.find("no DBUS_SESSION_BUS_ADDRESS"), std::string::npos) << error;
			EXPECT_NE(error.find("no DISPLAY"), std::string::npos) << error;
			EXPECT_EQ(error.find('\n'), std::string::npos);
			continue;
		}
		EXPECT_EQ(plan.text, c.text);
		EXPECT_EQ(plan.desktopTray, c.tray);
		EXPECT_EQ(plan.display, c.shown);
		EXPECT_FALSE(plan.reason.empty());
	}
}

TEST(FrontEndChoiceTest, TheProbeConnectsToTheSocketsTheEnvironmentNames)
{
	TemporaryFolder folder("front-end-probe");
	ASSERT_FALSE(folder.Path().empty());
	std::string live = (folder.Path() / "live").string();
	std::string dead = (folder.Path() / "dead").string();
	loopback::UnixSocket listener(live, true);
	ASSERT_TRUE(listener.Bound());
	EnvironmentValue noDisplay("DISPLAY", "");
	EnvironmentValue runtime("XDG_RUNTIME_DIR", folder.Path().string());

	struct Case {
		const char* address;
		bool want;
	} cases[] = {
	        {"", false}, // and no "bus" socket in the runtime folder
	        {"unix:path=DEAD", false},
	        {"unix:path=LIVE", true},
	        {"unix:path=DEAD;unix:path=LIVE,guid=1234", true},
	        {"unix:abstract=newsperch-no-such-bus", false},
	        {"tcp:host=localhost,port=1", true}, // tried by the bus client itself
	};
	for (const Case& c : cases) {
		std::string address = c.address;
		for (auto [word, path] : {std::pair{"DEAD", dead}, std::pair{"LIVE", live}}) {
			size_t at;
			while ((at = address.find(word)) != std::string::npos)
				address.replace(at, 4, path);
		}
		SCOPED_TRACE(address);
		EnvironmentValue bus("DBUS_SESSION_BUS_ADDRESS", address);
		DesktopReach reach = ProbeDesktop();
		EXPECT_EQ(reach.sessionBus, c.want) << reach.busInfo;
		EXPECT_FALSE(reach.display);
	}
}

} // namespace
