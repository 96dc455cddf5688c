// The whole host's pop-up menu as a person meets it on a real desktop: openbox and tint2, the
// programs a person runs, on an Xvfb of the test's own. The icon docks in tint2's tray through
// XEmbed, a right click on it opens the menu, and the menu's window as the server has it is
// checked against the icon, the panel and the work area that the window manager gives; moving
// over the entries, the host's requests are counted as the server takes them.
#include <InterfaceHost.h>
#include <MenuPainter.h>
#include <TextFace.h>

#include <algorithm>
#include <thread>

#include "Eventually.h"
#include "HttpPeer.h"
#include "ReplicantMenu.h"
#include "TrayFixture.h"

// Xlib's macros after every header of ours.
#include "RequestRecorder.h"
#include "XClient.h"
#include "XvfbServer.h"

namespace {

using namespace system_test;
using x11_test::Geometry;
using x11_test::Image;
using x11_test::RecordedRequest;
using x11_test::RequestRecorder;
using x11_test::XClient;
using x11_test::XvfbServer;

constexpr char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

const std::vector<std::string> kItems = {
        "Saltbox 2.1 - Keeps your recipes",  "Fernsong 0.9 - Internet radio",
        "Gullwing 1.4 - Arranges windows",   "Lanternfish 1.1 - Browse the files on your network shares",
        "Inkwell 1.1 - A quiet text editor", "Tidewatch 1.1 - Tide tables for the coast",
};

bool Overlap(const Geometry& a, const Geometry& b)
{
	return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const Geometry& inner, const Geometry& outer)
{
	return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
	       inner.y + inner.height <= outer.y + outer.height;
}

std::string Text(const Geometry& g)
{
	return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
	       std::to_string(g.y);
}

// A tint2 panel along the whole edge, holding only its tray (at the right end when free space
// comes first), which keeps the panel's strip out of the work area.
std::string Tint2Configuration(const std::string& edge, const std::string& items)
{
	return "panel_items = " + items + "\npanel_position = " + edge +
	       " center horizontal\npanel_size = 100% 30\nsystray = 1\nsystray_icon_size = 22\n"
	       "systray_padding = 4 4 4\nstrut_policy = follow_size\n";
}

class RealPanelMenuTest : public TrayFixture {
protected:
	void SetUp() override
	{
		TrayFixture::SetUp();
		// The entries' rectangles below are laid out in the host's font.
		ASSERT_TRUE(BPrivate::UseFontFile(kFont));
		fServer = std::make_unique<XvfbServer>(std::to_string(kScreenWidth) + "x" +
		                                       std::to_string(kScreenHeight) + "x24");
		ASSERT_FALSE(fServer->Name().empty()) << "Xvfb did not start";
		fClient = std::make_unique<XClient>(fServer->Name());
		ASSERT_TRUE(fClient->Ok());
		fPeer = std::make_unique<loopback::HttpPeer>(x11_test::FeedReply(kItems));
		WriteProxySettings(fPeer->Port(), 3600);

		fWindowManager = std::make_unique<Subprocess>(std::vector<std::string>{OPENBOX, "--sm-disable"},
		                                              DesktopOptions());
		ASSERT_TRUE(Eventually(
		        [&] { return !fClient->Cardinals(fClient->Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }, 10s,
		        20ms))
		        << "openbox did not start: " << fWindowManager->ErrorText();
	}

	void TearDown() override
	{
		TrayFixture::TearDown();
		fPanel.reset();
		fWindowManager.reset();
		fClient.reset();
		fServer.reset();
		fPeer.reset();
	}

	SubprocessOptions DesktopOptions() const
	{
		SubprocessOptions options;
		options.environment = Environment();
		options.environment["DISPLAY"] = fServer->Name();
		options.environment["XDG_CACHE_HOME"] = fFolder + "/home/.cache";
		options.environment["XDG_RUNTIME_DIR"] = fFolder + "/home";
		options.environment["NO_AT_BRIDGE"] = "1";
		options.environment["SESSION_MANAGER"] = "";
		return options;
	}

	// Starts tint2 on this configuration; its window once the window manager has taken its strip
	// out of the work area.
	std::optional<Geometry> StartPanel(const std::string& configuration)
	{
		std::string path = fFolder + "/tint2rc";
		WriteFile(path, configuration);
		fPanel.reset();
		fPanel = std::make_unique<Subprocess>(std::vector<std::string>{TINT2, "-c", path}, DesktopOptions());
		std::optional<Window> window = fClient->AwaitWindow("tint2");
		if (!window) {
			ADD_FAILURE() << "tint2 shows no panel: " << fPanel->ErrorText();
			return std::nullopt;
		}
		Geometry panel = fClient->GeometryOf(*window);
		if (!Eventually([&] { return !Overlap(WorkArea(), panel); }, 10s, 20ms)) {
			ADD_FAILURE() << "the work area " << Text(WorkArea()) << " still holds the panel " << Text(panel);
			return std::nullopt;
		}
		return panel;
	}

	// The current desktop's work area as the window manager says it.
	Geometry WorkArea()
	{
		std::vector<long> area = fClient->Cardinals(fClient->Root(), "_NET_WORKAREA");
		if (area.size() < 4)
			return Geometry{0, 0, kScreenWidth, kScreenHeight};
		return Geometry{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
	}

	void StartDisplayHost()
	{
		StartHost("both", {
		                          {"DISPLAY", fServer->Name()},
		                          {"NEWSPERCH_FONT", kFont},
		                          {"DBUS_SESSION_BUS_ADDRESS", ""},
		                          {"XDG_RUNTIME_DIR", fFolder + "/home"},
		                  });
		RunProgram();
		Await({"added", "1", "Newsperch View"});
		for (size_t i = 0; i < kItems.size(); i++)
			Await({"sound", "Newsperch"});
	}

	// The icon's window once it shows in the panel and stays put.
	std::optional<Geometry> AwaitIcon(const Geometry& panel)
	{
		std::optional<Window> icon = fClient->AwaitWindow([&](Window window) {
			return fClient->TitleOf(window) == "Newsperch View" && Inside(fClient->GeometryOf(window), panel);
		});
		if (!icon)
			return std::nullopt;
		// A tray lays its icons out again after it has embedded one.
		Geometry last = fClient->GeometryOf(*icon);
		Eventually(
		        [&] {
			        Geometry now = fClient->GeometryOf(*icon);
			        bool same = now.x == last.x && now.y == last.y && now.width == last.width;
			        last = now;
			        return same;
		        },
		        2s, 100ms);
		return last;
	}

	// Right-clicks the middle of the icon; the menu's window and its entries.
	std::pair<Window, std::vector<InterfaceHost::MenuEntry>> OpenMenu(const Geometry& icon)
	{
		fClient->Click(icon.x + icon.width / 2, icon.y + icon.height / 2, 3);
		std::vector<std::string> line = Await({"menu"});
		std::vector<Window> popUps = fClient->AwaitPopUps(1);
		EXPECT_EQ(popUps.size(), 1u) << "no menu on the display";
		return {popUps.empty() ? 0 : popUps[0], x11_test::EntriesOf(line)};
	}

	std::unique_ptr<XvfbServer> fServer;
	std::unique_ptr<XClient> fClient;
	std::unique_ptr<loopback::HttpPeer> fPeer;
	std::unique_ptr<Subprocess> fWindowManager;
	std::unique_ptr<Subprocess> fPanel;
};

TEST_F(RealPanelMenuTest, TheMenuOpensBesideTheIconAndLeavesThePanelClear)
{
	struct Case {
		const char* what;
		std::string configuration;
		bool above;
		// Whether the menu's left edge is at the click or its right edge left of it, and the
		// submenu on its parent's right or left.
		bool atTheClick;
	} cases[] = {
	        {"a bottom panel, its tray at the left end", Tint2Configuration("bottom", "S"), true, true},
	        {"a bottom panel, its tray at the right end", Tint2Configuration("bottom", "FS"), true, false},
	        {"a top panel, its tray at the right end", Tint2Configuration("top", "FS"), false, false},
	};
	StartDisplayHost();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::optional<Geometry> panel = StartPanel(c.configuration);
		ASSERT_TRUE(panel);
		std::optional<Geometry> icon = AwaitIcon(*panel);
		ASSERT_TRUE(icon) << "the icon did not dock in tint2's tray";
		auto [window, entries] = OpenMenu(*icon);
		ASSERT_NE(window, 0u);
		Geometry menu = fClient->GeometryOf(window);
		Geometry area = WorkArea();
		std::string where = "menu " + Text(menu) + ", icon " + Text(*icon) + ", panel " + Text(*panel) +
		                    ", work area " + Text(area);
		BPrivate::MenuLayout layout = BPrivate::LayOutMenu(entries, BPrivate::kDefaultFontSize);
		EXPECT_EQ(menu.width, layout.width) << where;
		EXPECT_EQ(menu.height, layout.height) << where;
		EXPECT_FALSE(Overlap(menu, *icon)) << where;
		EXPECT_FALSE(Overlap(menu, *panel)) << where;
		EXPECT_TRUE(Inside(menu, area)) << where;
		// As close to the icon as the work area lets it be.
		if (c.above)
			EXPECT_EQ(menu.y + menu.height, std::min(icon->y, area.y + area.height)) << where;
		else
			EXPECT_EQ(menu.y, std::max(icon->y + icon->height, area.y)) << where;
		int click = icon->x + icon->width / 2;
		if (c.atTheClick)
			EXPECT_EQ(menu.x, click) << where;
		else
			EXPECT_EQ(menu.x + menu.width, click) << where;

		// "Options" opens its submenu beside the menu, on the side the screen has room on.
		BRect options = layout.entries[0];
		fClient->MoveTo(menu.x + int(options.left + options.right) / 2,
		                menu.y + int(options.top + options.bottom) / 2);
		std::vector<Window> levels = fClient->AwaitPopUps(2);
		ASSERT_EQ(levels.size(), 2u);
		Geometry submenu = fClient->GeometryOf(levels[0] == window ? levels[1] : levels[0]);
		where += ", submenu " + Text(submenu);
		EXPECT_TRUE(Inside(submenu, area)) << where;
		EXPECT_FALSE(Overlap(submenu, *panel)) << where;
		if (c.atTheClick)
			EXPECT_EQ(submenu.x, menu.x + menu.width - 1) << where;
		else
			EXPECT_EQ(submenu.x + submenu.width, menu.x + 1) << where;
		fClient->Key("Escape");
		EXPECT_TRUE(fClient->AwaitPopUps(0).empty());
	}
}

TEST_F(RealPanelMenuTest, AHighlightMoveSendsTheServerOnlyTheRowsThatChange)
{
	StartDisplayHost();
	std::optional<Geometry> panel = StartPanel(Tint2Configuration("bottom", "S"));
	ASSERT_TRUE(panel);
	std::optional<Geometry> icon = AwaitIcon(*panel);
	ASSERT_TRUE(icon);
	auto [window, entries] = OpenMenu(*icon);
	ASSERT_NE(window, 0u);
	ASSERT_EQ(entries.size(), 2 + kItems.size());
	Geometry menu = fClient->GeometryOf(window);
	BPrivate::MenuLayout layout = BPrivate::LayOutMenu(entries, BPrivate::kDefaultFontSize);
	RequestRecorder recorder(fServer->Name(), window);
	ASSERT_TRUE(recorder.Ok()) << "the server records no requests";
	// The menu is drawn whole first, once it is mapped; what the moves cost is counted from when
	// that drawing has been sent and nothing more is on its way.
	BPrivate::Pixels resting = BPrivate::PaintMenu(entries, layout, -1);
	BRect first = layout.entries[2];
	int restX = int(first.left) + 2, restY = int(first.top) + 1;
	rgb_color rest = resting.At(restX, restY);
	uint32_t restColour = uint32_t(rest.red) << 16 | uint32_t(rest.green) << 8 | rest.blue;
	ASSERT_TRUE(fClient->AwaitImage(
	        window, [&](const Image& shown) { return shown.At(restX, restY) == restColour; }));
	ASSERT_TRUE(Eventually(
	        [&] {
		        std::this_thread::sleep_for(200ms);
		        std::optional<std::vector<RecordedRequest>> drawn = recorder.Take();
		        return drawn &&
		               std::none_of(drawn->begin(), drawn->end(),
		                            [](const RecordedRequest& request) { return request.put.has_value(); });
	        },
	        10s, 0ms))
	        << "the menu keeps being drawn";

	// From news item to news item, top to bottom and back up: each move changes two rows.
	std::vector<int32> path;
	for (int32 i = 2; i < int32(entries.size()); i++)
		path.push_back(i);
	for (int32 i = int32(entries.size()) - 2; i >= 2; i--)
		path.push_back(i);
	int32 previous = -1;
	for (int32 entry : path) {
		SCOPED_TRACE("onto entry " + std::to_string(entry));
		BRect row = layout.entries[size_t(entry)];
		fClient->MoveTo(menu.x + int(row.left + row.right) / 2, menu.y + int(row.top + row.bottom) / 2);
		// The highlight shows where the painter puts it, left of the label.
		int x = int(row.left) + 2, y = int(row.top) + 1;
		rgb_color highlight = BPrivate::PaintMenu(entries, layout, entry).At(x, y);
		uint32_t wanted = uint32_t(highlight.red) << 16 | uint32_t(highlight.green) << 8 | highlight.blue;
		ASSERT_TRUE(
		        fClient->AwaitImage(window, [&](const Image& shown) { return shown.At(x, y) == wanted; }));
		std::optional<std::vector<RecordedRequest>> requests = recorder.Take();
		ASSERT_TRUE(requests) << "the server's copy of the requests did not come";
		size_t bytes = 0;
		int area = 0;
		for (const RecordedRequest& request : *requests) {
			bytes += request.bytes;
			if (!request.put)
				continue;
			area += request.put->width * request.put->height;
			// Only the rows of the entry left and of the entry reached.
			bool inRows = false;
			for (int32 changed : {previous, entry}) {
				if (changed < 0)
					continue;
				BRect rect = layout.entries[size_t(changed)];
				inRows = inRows ||
				         Inside(*request.put, Geometry{0, int(rect.top), menu.width, rect.IntegerHeight()});
			}
			EXPECT_TRUE(inRows) << "a picture put at " << Text(*request.put);
		}
		EXPECT_LT(bytes, 10u * 1024u);
		EXPECT_LE(area, 2 * menu.width * row.IntegerHeight());
		EXPECT_GT(area, 0);
		previous = entry;
	}
}

} // namespace
