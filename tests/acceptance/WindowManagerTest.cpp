// The preferences window as the real window managers show it: managed and framed with its title,
// focused, and taking what a person types.
#include "Eventually.h"
#include "PanelCases.h"

namespace acceptance {
namespace {

struct ManagerCase {
	WindowManagerKind kind;
	SessionBusOptions bus;
};

std::ostream& operator<<(std::ostream& stream, const ManagerCase& manager)
{
	return stream << NameOf(manager.kind);
}

class WindowManagerTest : public DesktopTest, public testing::WithParamInterface<ManagerCase> {
protected:
	void SetUp() override
	{
		StartDesktop({.bus = GetParam().bus}, GetParam().kind);
		// No panel: the host shows its own Deskbar window.
		StartHost();
		fHost->Command("click 1 secondary Configure");
		fShown = fHost->Await({"window", "shown"});
		ASSERT_GT(fShown.size(), 3u);
		std::optional<WindowId> window = fScreen->AwaitTitle(kTitle);
		ASSERT_TRUE(window) << "the preferences window is not on the screen";
		fWindow = *window;
		// Placed by the manager, framed, and still.
		ASSERT_TRUE(Eventually([&] { return fScreen->Cardinals(fWindow, "_NET_FRAME_EXTENTS").size() == 4; },
		                       kAnswerDeadline, 50ms))
		        << "the window manager did not frame the window";
		std::optional<Rect> last;
		auto since = std::chrono::steady_clock::now();
		ASSERT_TRUE(Eventually(
		        [&] {
			        std::optional<Rect> now = fScreen->Viewable(fWindow);
			        if (now != last) {
				        last = now;
				        since = std::chrono::steady_clock::now();
			        }
			        return last && std::chrono::steady_clock::now() - since > 300ms;
		        },
		        kAnswerDeadline, 20ms));
		fArea = *last;
	}

	// The text of the field labelled `label` in the next "window changed" line that `done`
	// accepts; empty when none came in time.
	std::string AwaitField(const std::string& label, const std::function<bool(const std::string&)>& done)
	{
		for (;;) {
			std::vector<std::string> changed = fHost->Await({"window", "changed"}, kAnswerDeadline);
			if (changed.empty())
				return "";
			for (size_t i = 0; i + 2 < changed.size(); i++) {
				if (changed[i] == "text" && changed[i + 1] == label && done(changed[i + 2]))
					return changed[i + 2];
			}
		}
	}

	static constexpr const char* kTitle = "Newsperch Prefrences";
	std::vector<std::string> fShown;
	WindowId fWindow = 0;
	Rect fArea;
};

TEST_P(WindowManagerTest, ThePreferencesWindowIsFramedAndTakesTyping)
{
	// The manager framed it: a title bar above it.
	std::vector<long> extents = fScreen->Cardinals(fWindow, "_NET_FRAME_EXTENTS");
	ASSERT_EQ(extents.size(), 4u);
	EXPECT_GT(extents[2], 0) << "no title bar";
	KeepShot("window", fScreen->Shot({fArea.x - int(extents[0]), fArea.y - int(extents[2]),
	                                  fArea.width + int(extents[0] + extents[1]),
	                                  fArea.height + int(extents[2] + extents[3])}));

	// A click beside the fields leaves the focus in the first, and a digit goes after what it
	// holds.
	fScreen->Click(fArea.x + 1, fArea.y + 1, 1);
	fScreen->Type("5");
	EXPECT_EQ(AwaitField("Polling Interval (in seconds)",
	                     [](const std::string& text) { return text != "3600"; }),
	          "36005");
}

// The window wears the face of the program that opened it: its icon and its class.
TEST_P(WindowManagerTest, TheWindowHasTheProgramsIconAndName)
{
	EXPECT_TRUE(fScreen->HasProperty(fWindow, "_NET_WM_ICON"));
	EXPECT_EQ(fScreen->Class(fWindow), "Newsperch");
}

// The first field has the focus when the window opens: typing goes there at once.
TEST_P(WindowManagerTest, TheFirstFieldHasTheFocusWhenTheWindowOpens)
{
	fScreen->Type("5");
	EXPECT_EQ(AwaitField("Polling Interval (in seconds)",
	                     [](const std::string& text) { return text != "3600"; }),
	          "36005");
}

// The arrow keys move the caret, and typing goes where it is.
TEST_P(WindowManagerTest, TheCaretMovesWithTheArrowKeys)
{
	fScreen->Click(fArea.x + 1, fArea.y + 1, 1);
	for (int i = 0; i < 4; i++)
		fScreen->Key("BackSpace");
	fScreen->Type("ab");
	fScreen->Key("Left");
	fScreen->Type("X");
	EXPECT_EQ(AwaitField("Polling Interval (in seconds)",
	                     [](const std::string& text) { return text.find('X') != std::string::npos; }),
	          "aXb");
}

INSTANTIATE_TEST_SUITE_P(Managers, WindowManagerTest,
                         testing::Values(ManagerCase{WindowManagerKind::Openbox, {}},
                                         ManagerCase{WindowManagerKind::Fluxbox, {}},
                                         ManagerCase{WindowManagerKind::Xfwm4, kXfconf}),
                         [](const testing::TestParamInfo<ManagerCase>& info) {
	                         return NameOf(info.param.kind);
                         });

} // namespace
} // namespace acceptance
