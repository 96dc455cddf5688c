// The tray against the desktop programs that people run, each on an Xvfb of the test's own and the
// test's private session bus, configured from files the test writes and stopped with the test:
// dunst for notifications, lxqt-panel for the icon as a panel draws it, and dbusmenu-dumper, the
// reference client of the menu. The real host and program run on a demo feed on loopback.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <thread>

#include "Eventually.h"
#include "NullSoundCard.h"
#include "PanelClient.h"
#include "PrivateBus.h"
#include "TrayFixture.h"

namespace desktop_test {
namespace {

// The private desktop: a display, the folders its programs write to, and the host on a feed that
// knows one item at first and one more every `every` seconds.
class RealDesktopTest : public system_test::TrayFixture {
protected:
	void SetUp() override
	{
		TrayFixture::SetUp();
		ASSERT_FALSE(fBus.Address().empty()) << "no dbus-daemon";
		fTemporary.Write("asound.conf", kNullSoundCard);
		for (const char* folder : {"desk", "desk/home", "desk/config", "desk/cache", "desk/runtime"})
			std::filesystem::create_directories(fTemporary.File(folder));
		std::filesystem::permissions(fTemporary.File("desk/runtime"), std::filesystem::perms::owner_all);
	}

	void StartDisplay()
	{
		fDisplay =
		        std::make_unique<Subprocess>(std::vector<std::string>{XVFB, "-displayfd", "1", "-screen", "0",
		                                                              "800x200x24", "-nolisten", "tcp"},
		                                     SubprocessOptions{.ownProcessGroup = true});
		std::optional<std::string> number =
		        fDisplay->NextLine([](const std::string& line) { return !line.empty(); }, 10s);
		ASSERT_TRUE(number) << "Xvfb did not start: " << fDisplay->ErrorText();
		fDisplayName = ":" + *number;
	}

	// The environment of the desktop's programs: nothing of the user's.
	SubprocessOptions DesktopOptions() const
	{
		std::string desk = fTemporary.File("desk");
		return {.environment = {{"DISPLAY", fDisplayName},
		                        {"HOME", desk + "/home"},
		                        {"XDG_CONFIG_HOME", desk + "/config"},
		                        {"XDG_CACHE_HOME", desk + "/cache"},
		                        {"XDG_RUNTIME_DIR", desk + "/runtime"},
		                        {"NO_AT_BRIDGE", "1"},
		                        {"SESSION_MANAGER", ""}},
		        .ownProcessGroup = true};
	}
	ProcessResult RunOnDesktop(const std::vector<std::string>& argv)
	{
		return RunProcess(argv, DesktopOptions(), 10s);
	}

	void StartFeedAndHost(int every)
	{
		fFeed = std::make_unique<Subprocess>(std::vector<std::string>{DEMO_FEED, "--port", "0", "--every",
		                                                              std::to_string(every), "--start", "1",
		                                                              "--proxy-auth", "demo:demo"});
		std::optional<std::string> listening = fFeed->NextLine(
		        [](const std::string& line) { return line.rfind("listening ", 0) == 0; }, 10s);
		ASSERT_TRUE(listening) << fFeed->ErrorText();
		WriteProxySettings(std::stoi(listening->substr(listening->rfind(' ') + 1)), 1);
		StartHost("both", {{"ALSA_CONFIG_PATH", fTemporary.File("asound.conf")}, {"DISPLAY", ""}});
		RunProgram();
		Await({"added", "1"});
	}

	PrivateBus fBus;
	std::unique_ptr<Subprocess> fDisplay;
	std::string fDisplayName;
	std::unique_ptr<Subprocess> fFeed;
};

int DisplayedBubbles(ProcessResult count)
{
	return count.ExitedWith(0) ? std::stoi(count.output) : -1;
}

TEST_F(RealDesktopTest, DunstShowsUnseenNewsAsOneBubbleWhoseActionEndsTheBlink)
{
	StartDisplay();
	std::string config = fTemporary.Write("desk/dunstrc", "[global]\norigin = bottom-right\noffset = 10x10\n"
	                                                      "font = DejaVu Sans 10\n");
	Subprocess dunst({DUNST, "-config", config}, DesktopOptions());
	ASSERT_TRUE(Eventually(
	        [&] {
		        return DisplayedBubbles(RunOnDesktop({DUNSTCTL, "count", "displayed"})) == 0;
	        },
	        10s, 100ms))
	        << dunst.ErrorText();

	// News more than a burst apart: the first item, then one more after four seconds, twice.
	StartFeedAndHost(4);
	for (int i = 0; i < 3; i++)
		ASSERT_FALSE(Await({"sound", "Newsperch"}, 15s).empty());
	fFeed.reset();
	ASSERT_TRUE(Eventually(
	        [&] {
		        return DisplayedBubbles(RunOnDesktop({DUNSTCTL, "count", "displayed"})) > 0;
	        },
	        5s, 100ms));
	std::this_thread::sleep_for(1s);
	EXPECT_EQ(DisplayedBubbles(RunOnDesktop({DUNSTCTL, "count", "displayed"})), 1);

	// Its default action is a click on the view: the blink ends for good.
	ASSERT_TRUE(RunOnDesktop({DUNSTCTL, "action", "0"}).ExitedWith(0));
	Await({"icon", "normal"});
	size_t inverted = CountLines({"icon", "inverted"});
	std::this_thread::sleep_for(3s);
	EXPECT_EQ(CountLines({"icon", "inverted"}), inverted);

	// What the bubble said, once dunst keeps it in its history.
	RunOnDesktop({DUNSTCTL, "close-all"});
	ProcessResult history = RunOnDesktop({DUNSTCTL, "history"});
	EXPECT_NE(history.output.find("3 new"), std::string::npos) << history.output;
	EXPECT_EQ(history.output.find("1 new"), std::string::npos) << history.output;
}

// The distinct colours of the top right corner of the screen, where the panel puts its tray, and
// how many pixels differ from the panel's own colour (the most common one).
struct Corner {
	std::set<std::string> colours;
	size_t drawn = 0;
};

Corner TopRightCorner(const std::vector<std::string>& grab)
{
	ProcessResult shot = RunProcess(grab, {}, 10s);
	Corner corner;
	std::map<std::string, size_t> counts;
	size_t start = 0;
	while ((start = shot.output.find('#', start)) != std::string::npos) {
		std::string colour = shot.output.substr(start, 7);
		counts[colour]++;
		start += 7;
	}
	size_t most = 0;
	for (const auto& [colour, count] : counts) {
		corner.colours.insert(colour);
		most = std::max(most, count);
	}
	for (const auto& [colour, count] : counts)
		corner.drawn += count == most ? 0 : count;
	return corner;
}

TEST_F(RealDesktopTest, LxqtPanelDrawsTheBirdAt22PixelsInItsOwnColoursWhileItBlinks)
{
	StartDisplay();
	std::filesystem::create_directories(fTemporary.File("desk/config/lxqt"));
	fTemporary.Write("desk/config/lxqt/panel.conf",
	                 "[panel1]\nplugins=spacer, statusnotifier\nposition=Top\npanelSize=32\niconSize=22\n"
	                 "animation-duration=0\n[spacer]\ntype=spacer\nexpandable=true\n[statusnotifier]\n"
	                 "type=statusnotifier\n");
	Subprocess panel({LXQT_PANEL}, DesktopOptions());
	StartFeedAndHost(3600);
	ASSERT_FALSE(Await({"sound", "Newsperch"}, 15s).empty());
	ASSERT_FALSE(Await({"icon", "inverted"}).empty());

	// A frame of each half of the blink, at least: the bird each time, in no colour it lacks.
	std::vector<std::string> grab = {IMPORT, "-display", fDisplayName,  "-window",
	                                 "root", "-crop",    "48x32+752+0", "txt:-"};
	std::set<std::set<std::string>> frames;
	size_t mostColours = 0;
	Eventually(
	        [&] {
		        Corner corner = TopRightCorner(grab);
		        if (corner.drawn > 60) {
			        frames.insert(corner.colours);
			        mostColours = std::max(mostColours, corner.colours.size());
		        }
		        return frames.size() >= 2;
	        },
	        10s, 200ms);
	EXPECT_GE(frames.size(), 2u) << "no blinking bird in the panel: " << panel.ErrorText();
	// The picture's own colours and the panel's, nothing blended.
	EXPECT_LE(mostColours, 10u);
}

TEST_F(RealDesktopTest, TheReferenceClientReadsTheWholeMenu)
{
	PanelClient client;
	StartFeedAndHost(3600);
	std::string item = client.WaitForItem();
	ProcessResult dump =
	        RunProcess({DBUSMENU_DUMPER, "--dbus-name=" + item, "--dbus-object=/MenuBar"}, {}, 10s);
	ASSERT_TRUE(dump.ExitedWith(0)) << dump.error;
	for (const char* label : {"'Options'", "'Configure'", "'Check Now'", "'Quit'"})
		EXPECT_NE(dump.output.find(label), std::string::npos) << label << " in " << dump.output;
}

} // namespace
} // namespace desktop_test
