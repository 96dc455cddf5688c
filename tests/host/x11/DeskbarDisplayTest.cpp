// The Deskbar host with the X display front end as a person meets it, on an Xvfb of the test's
// own: the replicant's icon docked in a stand-in XEmbed tray, its menu opened by a right click
// and chosen from, the host's own Deskbar window when no tray manager runs, docking again when
// one comes, and the X server going away under a running host.
#include <unistd.h>

#include <cstdlib>

#include "DisplayHostFixture.h"
#include "Eventually.h"
#include "LoopbackSocket.h"

#include <X11/Xutil.h>

namespace {

using namespace display_test;

class DeskbarDisplayTest : public DisplayHostTest {};

TEST_F(DeskbarDisplayTest, TheIconDocksInAnXEmbedTrayAndItsMenuReachesTheView)
{
	StartManager();
	StartDisplayHost();
	AddReplicant();
	std::optional<Geometry> icon = AwaitDocked();
	ASSERT_TRUE(icon) << "the icon never asked to dock";
	EXPECT_EQ(fClient->GeometryOf(fIcon).width, 16);
	EXPECT_TRUE(fClient->AwaitImage(fIcon, [](const Image& shown) { return Colours(shown) > 3; }))
	        << "the icon shows no bird";
	// The icon blinks on the display as the view does.
	Image first = fClient->Grab(fIcon);
	Image second;
	EXPECT_TRUE(fClient->AwaitImage(fIcon, [&](const Image& shown) {
		second = shown;
		return shown.bits != first.bits;
	}));
	// At rest the bird is brown and orange; inverted by the blink, it is blue.
	auto blueness = [](const Image& image) {
		long sum = 0;
		for (size_t i = 0; i + 3 < image.bits.size(); i += 4)
			sum += long(image.bits[i]) - long(image.bits[i + 2]);
		return sum;
	};
	Keep("icon.png", blueness(first) <= blueness(second) ? first : second, 4);

	auto [menu, entries] = OpenMenu(icon->x + 8, icon->y + 8);
	ASSERT_NE(menu, 0u);
	ASSERT_EQ(entries.size(), 2 + std::size(kItems));
	EXPECT_EQ(entries[0].label, "Options");
	EXPECT_EQ(entries[2].label, kItems[0]);
	// It opens where the person clicked, not where the kit's tray window would be.
	Geometry at = fClient->GeometryOf(menu);
	EXPECT_LE(std::abs(at.x - (icon->x + 8)), 1);
	Keep("menu.png", fClient->Grab(menu));

	// Into the submenu and onto "Configure": the view opens the preferences window, which is
	// a window on the display too.
	auto [x, y] = EntryCenter(menu, entries, 0);
	fClient->MoveTo(x, y);
	std::vector<Window> levels = fClient->AwaitPopUps(2);
	ASSERT_EQ(levels.size(), 2u);
	Window submenu = levels[0] == menu ? levels[1] : levels[0];
	std::vector<InterfaceHost::MenuEntry> options(5);
	for (auto [index, label] :
	     {std::pair{0, "Configure"}, {1, "Check Now"}, {2, "GoTo Wendra.example"}, {4, "Quit"}})
		options[size_t(index)].label = label;
	options[3].separator = true;
	auto [cx, cy] = EntryCenter(submenu, options, 0);
	fClient->Click(cx, cy);
	Await({"window", "shown"});
	std::optional<Window> preferences = fClient->AwaitWindow("Newsperch Prefrences");
	ASSERT_TRUE(preferences);
	Geometry frame = fClient->GeometryOf(*preferences);
	EXPECT_EQ(frame.x, 100);
	EXPECT_EQ(frame.y, 100);
	EXPECT_TRUE(fClient->AwaitImage(*preferences, [](const Image& shown) { return Colours(shown) > 10; }));
	Keep("preferences.png", fClient->Grab(*preferences));

	// The window is the program's, not the host's: its names, and its icons (32 and 16 pixels
	// square) from the program's resources.
	XClassHint classHint;
	ASSERT_TRUE(XGetClassHint(fClient->display(), *preferences, &classHint));
	EXPECT_STREQ(classHint.res_name, "newsperch");
	EXPECT_STREQ(classHint.res_class, "Newsperch");
	XFree(classHint.res_name);
	XFree(classHint.res_class);
	std::vector<long> icons = fClient->Cardinals(*preferences, "_NET_WM_ICON");
	ASSERT_EQ(icons.size(), size_t(2 + 32 * 32 + 2 + 16 * 16));
	EXPECT_EQ(std::vector<long>(icons.begin(), icons.begin() + 2), std::vector<long>({32, 32}));
	const long* mini = icons.data() + 2 + 32 * 32;
	EXPECT_EQ(std::vector<long>(mini, mini + 2), std::vector<long>({16, 16}));
	std::vector<bool> drawn;
	for (int i = 0; i < 16 * 16; i++)
		drawn.push_back(((static_cast<unsigned long>(mini[2 + i]) >> 24) & 0xff) == 0xff);
	EXPECT_EQ(drawn, IconMask());
}

TEST_F(DeskbarDisplayTest, AClickOutsideTheMenuChoosesNothing)
{
	StartManager();
	StartDisplayHost();
	AddReplicant();
	std::optional<Geometry> icon = AwaitDocked();
	ASSERT_TRUE(icon);
	ASSERT_NE(OpenMenu(icon->x + 8, icon->y + 8).first, 0u);
	fClient->Click(320, 120);
	EXPECT_TRUE(fClient->AwaitPopUps(0).empty());
	// The tray's thread is through with that menu once it opens the next one; a choice would
	// have been handled by then, and "Configure", say, would have shown a window.
	Command("click 1 secondary none");
	Await({"menu"});
	EXPECT_FALSE(fClient->AwaitWindow("Newsperch Prefrences", 200ms));
	EXPECT_EQ(CountLines({"window", "shown"}), 0u);
}

TEST_F(DeskbarDisplayTest, WithoutATrayManagerTheHostShowsItsOwnDeskbarUntilOneComes)
{
	StartDisplayHost();
	AddReplicant();
	std::optional<Window> deskbar = fClient->AwaitWindow("Deskbar");
	ASSERT_TRUE(deskbar) << "no Deskbar window";
	EXPECT_EQ(fClient->AtomNames(*deskbar, "_NET_WM_WINDOW_TYPE"),
	          std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DOCK"});
	// The host's own window is the host's.
	XClassHint classHint;
	ASSERT_TRUE(XGetClassHint(fClient->display(), *deskbar, &classHint));
	EXPECT_STREQ(classHint.res_class, "Deskbar");
	XFree(classHint.res_name);
	XFree(classHint.res_class);
	Geometry at = fClient->GeometryOf(*deskbar);
	// In the top right corner of the 640 pixels wide screen.
	EXPECT_EQ(at.x + at.width, 640);
	EXPECT_EQ(at.y, 0);
	// Its first slot holds the icon, and a right click there opens the menu.
	auto [menu, entries] = OpenMenu(at.x + 4 + 8, at.y + 3 + 8);
	ASSERT_NE(menu, 0u);
	fClient->Key("Escape");
	EXPECT_TRUE(fClient->AwaitPopUps(0).empty());

	// A tray manager that comes later takes the icon, and the Deskbar window goes; when the
	// manager goes, the Deskbar window comes back.
	StartManager();
	EXPECT_TRUE(AwaitDocked());
	EXPECT_TRUE(fClient->AwaitNoWindow("Deskbar"));
	fManager.reset();
	EXPECT_TRUE(fClient->AwaitWindow("Deskbar"));
}

TEST_F(DeskbarDisplayTest, LosingTheXServerLeavesTheHostServingTheTextFrontEnd)
{
	StartDisplayHost();
	AddReplicant();
	ASSERT_TRUE(fClient->AwaitWindow("Deskbar"));
	fClient.reset();
	fServer->Kill();
	EXPECT_TRUE(fHost->WaitForError("lost the X display")) << fHost->ErrorText();
	Command("items");
	EXPECT_EQ(Await({"item", "1"}).size(), 4u);
	// Menus that the text front end opens are answered as before.
	Command("click 1 secondary none");
	Await({"menu"});
}

TEST_F(DeskbarDisplayTest, ADisplayThatDoesNotAnswerLeavesTheHostOnTheLines)
{
	// A server that takes the connection (the system completes it) and never says a word, as
	// one at the end of a stale forwarding; and a port where nothing listens.
	int silentPort = 0;
	int silent = loopback::Listen(4, &silentPort);
	ASSERT_GE(silent, 0);
	struct Case {
		const char* what;
		int port;
	} cases[] = {
	        {"a display that never answers", silentPort},
	        {"a display where nothing listens", loopback::ClosedPort()},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_GT(c.port, 6000);
		SubprocessOptions options;
		options.environment = Environment();
		options.environment["DISPLAY"] = "127.0.0.1:" + std::to_string(c.port - 6000);
		options.environment["DBUS_SESSION_BUS_ADDRESS"] = "";
		options.environment["XDG_RUNTIME_DIR"] = fFolder + "/home";
		// No front end asked for.
		fHost = std::make_unique<HostProcess>(std::vector<std::string>{DESKBAR_HOST, "--record-launches"},
		                                      options);
		ASSERT_FALSE(Await({"ready"}).empty()) << fHost->ErrorText();
		// Standard error is read apart from the lines: what came before "ready" may still be on
		// its way.
		auto said = [&](const char* text) {
			return Eventually([&] { return fHost->ErrorText().find(text) != std::string::npos; }, 5s, 10ms);
		};
		EXPECT_TRUE(said("front end text")) << fHost->ErrorText();
		EXPECT_TRUE(said("does not answer")) << fHost->ErrorText();
		fHost->Stop();
	}
	close(silent);
}

} // namespace
