// The Deskbar host with the X display front end as a person meets it, on an Xvfb of the test's
// own: the replicant's icon docked in a stand-in XEmbed tray, its menu opened by a right click
// and chosen from, the host's own Deskbar window when no tray manager runs, docking again when
// one comes, and the X server going away under a running host.
#include <InterfaceHost.h>
#include <MenuPainter.h>

#include <sys/stat.h>

#include <cstdlib>
#include <set>

#include "HttpPeer.h"
#include "PngFile.h"
#include "ReplicantMenu.h"
#include "TrayFixture.h"

// Xlib's macros after every header of ours.
#include "XClient.h"
#include "XvfbServer.h"

namespace {

using namespace system_test;
using x11_test::EntriesOf;
using x11_test::FeedReply;
using x11_test::Geometry;
using x11_test::Image;
using x11_test::XClient;
using x11_test::XvfbServer;

const std::vector<std::string> kItems = {"Saltbox 2.1 - Keeps your recipes", "Fernsong 0.9 - Internet radio",
                                         "Gullwing 1.4 - Arranges windows"};

class DeskbarDisplayTest : public TrayFixture {
protected:
	void SetUp() override
	{
		TrayFixture::SetUp();
		fServer = std::make_unique<XvfbServer>();
		ASSERT_FALSE(fServer->Name().empty()) << "Xvfb did not start";
		fClient = std::make_unique<XClient>(fServer->Name());
		ASSERT_TRUE(fClient->Ok());
		fPeer = std::make_unique<loopback::HttpPeer>(FeedReply(kItems));
		WriteProxySettings(fPeer->Port(), 3600);
	}

	void TearDown() override
	{
		TrayFixture::TearDown();
		fManager.reset();
		fClient.reset();
		fServer.reset();
		fPeer.reset();
	}

	// The host with the text lines and the display, on no session bus.
	void StartDisplayHost()
	{
		StartHost("both",
		          {
		                  {"DISPLAY", fServer->Name()},
		                  // What the screenshots show is drawn in this font.
		                  {"NEWSPERCH_FONT", "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"},
		                  {"DBUS_SESSION_BUS_ADDRESS", ""},
		                  {"XDG_RUNTIME_DIR", fFolder + "/home"},
		          });
	}

	void AddReplicant()
	{
		RunProgram();
		Await({"added", "1", "Newsperch View"});
		for (size_t i = 0; i < kItems.size(); i++)
			Await({"sound", "Newsperch"});
	}

	// Starts the stand-in tray; the window that holds the icons.
	void StartManager()
	{
		fManager = std::make_unique<Subprocess>(std::vector<std::string>{TRAY_MANAGER, fServer->Name()});
		ASSERT_TRUE(fManager->NextLine(StartsWith({"manager"}))) << fManager->ErrorText();
	}

	// The icon's window and its place on the screen, once the stand-in tray has docked it.
	std::optional<Geometry> AwaitDocked()
	{
		std::optional<std::string> line = fManager->NextLine(StartsWith({"docked"}));
		if (!line)
			return std::nullopt;
		std::vector<std::string> fields = Fields(*line);
		Geometry at;
		at.x = std::stoi(fields[2]);
		at.y = std::stoi(fields[3]);
		at.width = at.height = 16;
		fIcon = Window(std::stoul(fields[1]));
		return at;
	}

	// Right-clicks at the root point and waits for the menu: its window and its entries.
	std::pair<Window, std::vector<InterfaceHost::MenuEntry>> OpenMenu(int x, int y)
	{
		fClient->Click(x, y, 3);
		std::vector<std::string> line = Await({"menu"});
		std::vector<Window> popUps = fClient->AwaitPopUps(1);
		EXPECT_EQ(popUps.size(), 1u) << "no menu on the display";
		return {popUps.empty() ? 0 : popUps[0], EntriesOf(line)};
	}

	std::pair<int, int> EntryCenter(Window menu, const std::vector<InterfaceHost::MenuEntry>& entries,
	                                int32 index)
	{
		BPrivate::MenuLayout layout = BPrivate::LayOutMenu(entries, 10);
		Geometry at = fClient->GeometryOf(menu);
		BRect rect = layout.entries[size_t(index)];
		return {at.x + int(rect.left + rect.right) / 2, at.y + int(rect.top + rect.bottom) / 2};
	}

	// With NEWSPERCH_SCREENSHOTS naming a folder, keeps a picture of the window there (`scale`
	// times its size, each pixel a square).
	void Keep(const char* name, const Image& image, int scale = 1)
	{
		const char* folder = std::getenv("NEWSPERCH_SCREENSHOTS");
		if (folder == nullptr || image.width == 0)
			return;
		int width = image.width * scale, height = image.height * scale;
		std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
		for (int y = 0; y < height; y++) {
			for (int x = 0; x < width; x++) {
				uint32_t pixel = image.At(x / scale, y / scale);
				uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
				p[0] = uint8_t(pixel >> 16);
				p[1] = uint8_t(pixel >> 8);
				p[2] = uint8_t(pixel);
				p[3] = 255;
			}
		}
		EXPECT_TRUE(WritePng(std::string(folder) + "/" + name, width, height, rgba));
	}

	std::unique_ptr<XvfbServer> fServer;
	std::unique_ptr<XClient> fClient;
	std::unique_ptr<loopback::HttpPeer> fPeer;
	std::unique_ptr<Subprocess> fManager;
	Window fIcon = 0;
};

// How many colours a picture has: the bird on the tray's grey has several.
size_t Colours(const Image& image)
{
	std::set<uint32_t> colours;
	for (int y = 0; y < image.height; y++) {
		for (int x = 0; x < image.width; x++)
			colours.insert(image.At(x, y));
	}
	return colours.size();
}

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
	// The bird is blue; inverted, it is orange.
	auto blueness = [](const Image& image) {
		long sum = 0;
		for (size_t i = 0; i + 3 < image.bits.size(); i += 4)
			sum += long(image.bits[i]) - long(image.bits[i + 2]);
		return sum;
	};
	Keep("icon.png", blueness(first) >= blueness(second) ? first : second, 4);

	auto [menu, entries] = OpenMenu(icon->x + 8, icon->y + 8);
	ASSERT_NE(menu, 0u);
	ASSERT_EQ(entries.size(), 2 + kItems.size());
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

} // namespace
