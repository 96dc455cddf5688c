// The tray in a desktop panel, with the real host and the real program on a private session bus:
// a stand-in watcher and notification server, a client that plays the panel, and a feed peer on
// loopback whose items make the replicant sound, blink and fill its menu.
#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Node.h>
#include <NodeInfo.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include "DesktopTray.h"
#include "Eventually.h"
#include "FakeNotificationServer.h"
#include "FakeWatcher.h"
#include "HttpPeer.h"
#include "NullSoundCard.h"
#include "PanelClient.h"
#include "PngFile.h"
#include "PrivateBus.h"
#include "TrayFixture.h"

namespace desktop_test {
namespace {

using system_test::FieldValue;

struct Record {
	std::string title;
	std::string description;
	std::string url;

	std::string Name() const { return title + " - " + description; }
};

const std::vector<Record> kRecords = {
        {"Saltbox 2.1", "Keeps your recipes", "http://www.wendra.example/app/30"},
        {"Snow_drift 0.9", "Internet radio", "http://www.wendra.example/app/29"},
        {"Gullwing 1.4", "Arranges windows", "http://www.wendra.example/app/28"},
};

std::string FeedReply(const std::vector<Record>& records)
{
	std::string body = "%%\n";
	for (const Record& record : records)
		body += record.title + "\n" + record.description + "\n" + record.url + "\n%%\n";
	return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
	       "\r\n\r\n" + body;
}

// The program's mini icon as the panel must get it: ARGB, nothing where the icon has no pixel,
// and the colours inverted (alpha kept) for the blink's other half.
Pixmap MiniIcon(bool inverted)
{
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	BNode node(NEWSPERCH_PROGRAM);
	BNodeInfo info(&node);
	EXPECT_EQ(info.GetIcon(&icon, B_MINI_ICON), B_OK);
	Pixmap pixmap{16, 16, std::vector<uint8_t>(16 * 16 * 4, 0)};
	const uint8* bits = static_cast<const uint8*>(icon.Bits());
	for (int32 y = 0; y < 16; y++) {
		for (int32 x = 0; x < 16; x++) {
			uint8 index = bits[y * icon.BytesPerRow() + x];
			if (index == B_TRANSPARENT_MAGIC_CMAP8)
				continue;
			rgb_color colour = system_colors()->color_list[index];
			uint8_t* p = pixmap.argb.data() + (y * 16 + x) * 4;
			p[0] = 255;
			p[1] = inverted ? 255 - colour.red : colour.red;
			p[2] = inverted ? 255 - colour.green : colour.green;
			p[3] = inverted ? 255 - colour.blue : colour.blue;
		}
	}
	return pixmap;
}

Pixmap Enlarged(const Pixmap& small, int32_t factor)
{
	Pixmap large{small.width * factor, small.height * factor, {}};
	for (int32_t y = 0; y < large.height; y++) {
		for (int32_t x = 0; x < large.width; x++) {
			const uint8_t* p = small.argb.data() + ((y / factor) * small.width + x / factor) * 4;
			large.argb.insert(large.argb.end(), p, p + 4);
		}
	}
	return large;
}

Pixmap Centred(const Pixmap& small, int32_t size)
{
	Pixmap field{size, size, std::vector<uint8_t>(size_t(size * size * 4), 0)};
	int32_t offset = (size - small.width) / 2;
	for (int32_t y = 0; y < small.height; y++)
		std::copy_n(small.argb.begin() + y * small.width * 4, small.width * 4,
		            field.argb.begin() + ((y + offset) * size + offset) * 4);
	return field;
}

size_t Count(const std::vector<std::string>& signals, const std::string& name)
{
	return size_t(std::count(signals.begin(), signals.end(), name));
}

std::vector<std::string> Labels(const MenuEntryOnBus& entry)
{
	std::vector<std::string> labels;
	for (const MenuEntryOnBus& child : entry.children)
		labels.push_back(child.Property("type") == "separator" ? "-" : child.Property("label"));
	return labels;
}

size_t CountOccurrences(const std::string& text, const std::string& part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		count++;
	return count;
}

// The private desktop on a session bus of its own, with ALSA's null device as the sound card.
class DesktopTrayTest : public system_test::TrayFixture {
protected:
	void SetUp() override
	{
		TrayFixture::SetUp();
		ASSERT_FALSE(fBus.Address().empty()) << "no dbus-daemon";
		fTemporary.Write("asound.conf", kNullSoundCard);
	}

	// A feed with these records, checked by the first pulse and then once an hour; the host, with
	// its event lines to tell what the view did; and the replicant in its tray.
	void StartWithFeed(const std::vector<Record>& records)
	{
		fPeer = std::make_unique<loopback::HttpPeer>(FeedReply(records));
		WriteProxySettings(fPeer->Port(), 3600);
		// The panel is all that these tests show the tray on.
		StartHost("both", {{"ALSA_CONFIG_PATH", fTemporary.File("asound.conf")}, {"DISPLAY", ""}});
		RunProgram();
		Await({"added", "1", "Newsperch View"});
	}
	size_t Requests(size_t count) { return fPeer->WaitForRequests(count, 10s).size(); }

	PrivateBus fBus;
	std::unique_ptr<loopback::HttpPeer> fPeer;
};

TEST_F(DesktopTrayTest, RegistersWhenAWatcherAppearsAndAgainWhenItRestarts)
{
	PanelClient panel;
	StartWithFeed({});
	std::string item = panel.WaitForItem();
	EXPECT_EQ(item, "org.kde.StatusNotifierItem-" + std::to_string(fHost->Pid()) + "-1");
	EXPECT_TRUE(fHost->WaitForError("no StatusNotifierWatcher")) << fHost->ErrorText();
	{
		FakeWatcher late;
		ASSERT_TRUE(late.Serving());
		EXPECT_TRUE(late.WaitForItems({panel.Registered(item)}));
	}
	FakeWatcher restarted;
	EXPECT_TRUE(restarted.WaitForItems({panel.Registered(item)}));
	EXPECT_EQ(restarted.Registrations(), 1);
	std::string errors = fHost->ErrorText();
	EXPECT_EQ(errors.find("no StatusNotifierWatcher"), errors.rfind("no StatusNotifierWatcher")) << errors;
}

TEST_F(DesktopTrayTest, TheItemShowsWhatTheViewDrew)
{
	FakeWatcher watcher;
	PanelClient panel;
	StartWithFeed({});
	std::string item = panel.WaitForItem();
	ASSERT_TRUE(watcher.WaitForItems({panel.Registered(item)}));
	Await({"icon", "normal", "1"});
	// The line is the tray's word; the bus front end has the picture through its own listener,
	// and may have had the tray's before the view first drew.
	ASSERT_TRUE(Eventually(
	        [&] {
		        std::vector<Pixmap> shown = panel.Pixmaps(item, "IconPixmap");
		        return !shown.empty() && shown[0] == MiniIcon(false);
	        },
	        5s, 20ms));

	struct Case {
		const char* property;
		const char* want;
	};
	const Case cases[] = {{"Category", "ApplicationStatus"},
	                      {"Id", "newsperch"},
	                      // The program's own name, not the view's internal one.
	                      {"Title", "Newsperch"},
	                      {"Status", "Active"},
	                      {"Menu", "/MenuBar"}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.property);
		EXPECT_EQ(panel.StringProperty(item, c.property), c.want);
	}
	EXPECT_TRUE(panel.BoolProperty(item, "ItemIsMenu"));

	// At each size a panel draws, with no need to scale by a fraction.
	std::vector<Pixmap> pixmaps = panel.Pixmaps(item, "IconPixmap");
	Pixmap icon = MiniIcon(false);
	ASSERT_EQ(pixmaps.size(), 5u);
	EXPECT_EQ(pixmaps[0], icon);
	EXPECT_EQ(pixmaps[1], Centred(icon, 22));
	EXPECT_EQ(pixmaps[2], Centred(icon, 24));
	EXPECT_EQ(pixmaps[3], Enlarged(icon, 2));
	EXPECT_EQ(pixmaps[4], Enlarged(icon, 3));
	// Where the bird is not, the panel's own colour shows.
	EXPECT_EQ(std::vector<uint8_t>(pixmaps[0].argb.begin(), pixmaps[0].argb.begin() + 4),
	          std::vector<uint8_t>(4, 0));
	// A panel that draws the attention icon shows the bird too.
	EXPECT_EQ(panel.Pixmaps(item, "AttentionIconPixmap"), pixmaps);
	// The same pictures as icons of a theme, which a panel looks up at the size it draws.
	std::string name = panel.StringProperty(item, "IconName");
	EXPECT_EQ(name.rfind("newsperch-", 0), 0u) << name;
	EXPECT_EQ(panel.StringProperty(item, "AttentionIconName"), name);
	std::string theme = panel.StringProperty(item, "IconThemePath");
	for (const Pixmap& sized : pixmaps) {
		std::string side = std::to_string(sized.width);
		SCOPED_TRACE(side);
		int width = 0, height = 0;
		std::vector<uint8_t> rgba;
		ASSERT_TRUE(ReadPng(theme + "/hicolor/" + side + "x" + side + "/apps/" + name + ".png", &width,
		                    &height, &rgba));
		Pixmap read{width, height, std::vector<uint8_t>(rgba.size())};
		for (size_t at = 0; at + 3 < rgba.size(); at += 4) {
			read.argb[at] = rgba[at + 3];
			std::copy(rgba.begin() + long(at), rgba.begin() + long(at) + 3, read.argb.begin() + long(at) + 1);
		}
		EXPECT_EQ(read, sized);
	}

	// Every property of the interface is answered, by itself and with the rest.
	const char* const properties[] = {"Category",
	                                  "Id",
	                                  "Title",
	                                  "Status",
	                                  "WindowId",
	                                  "IconThemePath",
	                                  "Menu",
	                                  "ItemIsMenu",
	                                  "IconName",
	                                  "IconPixmap",
	                                  "OverlayIconName",
	                                  "OverlayIconPixmap",
	                                  "AttentionIconName",
	                                  "AttentionIconPixmap",
	                                  "AttentionMovieName",
	                                  "ToolTip",
	                                  "IconAccessibleDesc",
	                                  "AttentionAccessibleDesc"};
	std::vector<std::string> all = panel.PropertyNames(item);
	for (const char* property : properties) {
		SCOPED_TRACE(property);
		EXPECT_NE(std::find(all.begin(), all.end(), property), all.end());
		EXPECT_TRUE(panel.Answers(item, property));
	}
	EXPECT_EQ(panel.StringProperty(item, "IconAccessibleDesc"), "Newsperch");
}

// Each half of the blink is one signal, for the icon that the panels draw at the time: while the
// item needs attention that is the attention icon, and the icon is not announced again until the
// attention ends.
TEST_F(DesktopTrayTest, TheBlinkIsNewAttentionIconsUntilAClick)
{
	FakeWatcher watcher;
	PanelClient panel;
	StartWithFeed(kRecords);
	std::string item = panel.WaitForItem();
	panel.Listen(item);
	auto attention = [](const std::vector<std::string>& s) {
		auto start = std::find(s.begin(), s.end(), "NewStatus NeedsAttention");
		return std::vector<std::string>(start, s.end());
	};
	auto describe = [&] {
		std::string all;
		for (const std::string& signal : panel.Signals())
			all += signal + "; ";
		return all;
	};

	std::vector<Pixmap> seen;
	for (size_t count = 1; count <= 4; count++) {
		ASSERT_TRUE(panel.WaitForSignals([&](const auto& s) {
			return Count(attention(s), "NewAttentionIcon") >= count;
		})) << describe();
		seen.push_back(panel.Pixmaps(item, "AttentionIconPixmap").at(0));
		EXPECT_EQ(panel.Pixmaps(item, "IconPixmap").at(0), seen.back());
	}
	Pixmap normal = MiniIcon(false);
	Pixmap inverted = MiniIcon(true);
	EXPECT_TRUE(seen[0] == inverted || seen[0] == normal);
	for (size_t i = 1; i < seen.size(); i++)
		EXPECT_EQ(seen[i], seen[i - 1] == inverted ? normal : inverted) << i;
	EXPECT_EQ(panel.StringProperty(item, "Status"), "NeedsAttention") << describe();
	EXPECT_EQ(Count(attention(panel.Signals()), "NewIcon"), 0u) << describe();

	ASSERT_TRUE(panel.Click(item, "Activate"));
	ASSERT_TRUE(panel.WaitForSignals([](const auto& s) { return Count(s, "NewStatus Active") == 1; }));
	EXPECT_EQ(panel.Pixmaps(item, "IconPixmap").at(0), normal);
	// The panels that drew the attention icon are told of the icon at rest.
	ASSERT_TRUE(panel.WaitForSignals([](const auto& s) {
		auto active = std::find(s.begin(), s.end(), "NewStatus Active");
		return std::find(active, s.end(), "NewIcon") != s.end();
	})) << describe();
	auto icons = [](const std::vector<std::string>& s) {
		return Count(s, "NewIcon") + Count(s, "NewAttentionIcon");
	};
	size_t told = icons(panel.Signals());
	// Pulses go on, and the icon stays as it is: nothing more to say.
	EXPECT_FALSE(panel.WaitForSignals([&](const auto& s) { return icons(s) > told; }, 3000ms)) << describe();
	EXPECT_EQ(panel.StringProperty(item, "Status"), "Active");
}

// Most panels open the menu on a left click and never send Activate: the opening is the click.
TEST_F(DesktopTrayTest, OpeningThePanelsMenuEndsTheNews)
{
	FakeWatcher watcher;
	PanelClient panel;
	StartWithFeed(kRecords);
	std::string item = panel.WaitForItem();
	panel.Listen(item);
	ASSERT_TRUE(
	        panel.WaitForSignals([](const auto& s) { return Count(s, "NewStatus NeedsAttention") == 1; }));

	// The news came after the menu's first snapshot.
	EXPECT_TRUE(panel.AboutToShow(item, 0));
	ASSERT_TRUE(panel.WaitForSignals([](const auto& s) { return Count(s, "NewStatus Active") == 1; }));
	EXPECT_EQ(panel.Pixmaps(item, "IconPixmap").at(0), MiniIcon(false));
	EXPECT_NE(FindLabel(panel.Layout(item), kRecords[0].Name()), nullptr);
}

// Panels that show the menu they hold (xfce4-panel, waybar) must hold the view's menu before they
// are asked to open it, and learning it must not end the news as a click would.
TEST_F(DesktopTrayTest, TheLayoutFollowsTheViewsMenuWithoutAClick)
{
	FakeWatcher watcher;
	PanelClient panel;
	StartWithFeed(kRecords);
	std::string item = panel.WaitForItem();
	panel.Listen(item);
	ASSERT_TRUE(
	        panel.WaitForSignals([](const auto& s) { return Count(s, "NewStatus NeedsAttention") == 1; }));
	// Each news item is a new layout, announced; the panel that fetches it then has them all.
	ASSERT_TRUE(
	        panel.WaitForSignals([](const auto& s) { return Count(s, "LayoutUpdated") >= kRecords.size(); }));
	uint32_t revision = 0;
	MenuEntryOnBus root = panel.Layout(item, 0, -1, &revision);
	for (const Record& record : kRecords) {
		// An underscore on the bus is doubled, so that no panel takes it for a mnemonic mark.
		std::string label;
		for (char c : record.Name())
			label += c == '_' ? std::string("__") : std::string(1, c);
		EXPECT_NE(FindLabel(root, label), nullptr) << label;
	}
	EXPECT_GT(revision, 1u);
	EXPECT_EQ(panel.StringProperty(item, "Status"), "NeedsAttention") << "no click reached the view";
	EXPECT_EQ(CountLines({"menu"}), 0u) << "nobody opened a menu";
}

TEST_F(DesktopTrayTest, TheMenuIsTheReplicantsMenu)
{
	std::vector<Record> records;
	for (int i = 1; i <= 21; i++) {
		std::string number = (i < 10 ? "0" : "") + std::to_string(i);
		records.push_back({"Item_" + number, "Thing " + number, "http://www.wendra.example/app/" + number});
	}
	FakeWatcher watcher;
	PanelClient panel;
	StartWithFeed(records);
	std::string item = panel.WaitForItem();
	for (size_t i = 0; i < records.size(); i++)
		Await({"sound", "Newsperch"});

	// A panel that never fetched the menu is told to.
	EXPECT_TRUE(panel.AboutToShow(item, 0));
	std::vector<std::string> expected = {"Options", "-"};
	// Newest first, 22 entries at most: the 21st item is pushed out.
	for (size_t i = 0; i < 20; i++)
		expected.push_back("Item__" + records[i].title.substr(5) + " - " + records[i].description);
	// The last news joins the menu just after its sound.
	uint32_t revision = 0;
	MenuEntryOnBus root;
	EXPECT_TRUE(Eventually(
	        [&] {
		        root = panel.Layout(item, 0, -1, &revision);
		        return Labels(root) == expected;
	        },
	        10s, 20ms));
	EXPECT_EQ(Labels(root), expected);
	ASSERT_FALSE(root.children.empty());
	const MenuEntryOnBus& options = root.children[0];
	EXPECT_EQ(options.Property("children-display"), "submenu");
	EXPECT_EQ(Labels(options), (std::vector<std::string>{"Configure", "Check Now",
	                                                     std::string("GoTo ") + SITE_DOMAIN, "-", "Quit"}));

	// Nothing changed since: the panel keeps what it has.
	EXPECT_FALSE(panel.AboutToShow(item, 0));
	uint32_t same = 0;
	MenuEntryOnBus alone = panel.Layout(item, options.id, 0, &same);
	EXPECT_EQ(same, revision);
	EXPECT_EQ(alone.Property("label"), "Options");
	EXPECT_TRUE(alone.children.empty());
}

// A panel that clicks without end must not start checks without end, nor push a person's own
// clicks out of the tray's queue: beyond a person's pace, its clicks are refused and said once.
TEST_F(DesktopTrayTest, AFloodOfClicksIsPacedAndSaidOnce)
{
	FakeWatcher watcher;
	PanelClient panel;
	StartWithFeed(kRecords);
	std::string item = panel.WaitForItem();
	ASSERT_TRUE(watcher.WaitForItems({panel.Registered(item)}));
	ASSERT_EQ(Requests(1), 1u);

	int taken = 0;
	std::string refusal;
	for (int i = 0; i < 200; i++)
		taken += panel.Click(item, "SecondaryActivate", &refusal) ? 1 : 0;
	EXPECT_EQ(refusal, "org.freedesktop.DBus.Error.LimitsExceeded");
	EXPECT_GE(taken, DeskbarHost::DesktopTray::kClickBurst);
	EXPECT_LT(taken, 40) << "a flood is paced";
	// Every click taken is one check, and no more than those.
	EXPECT_EQ(Requests(1 + size_t(taken)), 1 + size_t(taken));
	EXPECT_EQ(CountOccurrences(fHost->ErrorText(), "faster than a person clicks"), 1u) << fHost->ErrorText();

	// The pace comes back with time, as a person's next click does.
	refusal.clear();
	EXPECT_TRUE(Eventually([&] { return panel.Click(item, "Activate", &refusal); }, 5s, 50ms))
	        << refusal << "\n"
	        << fHost->ErrorText();
}

TEST_F(DesktopTrayTest, ThePanelsClicksReachTheView)
{
	FakeWatcher watcher;
	PanelClient panel;
	StartWithFeed(kRecords);
	std::string item = panel.WaitForItem();
	ASSERT_TRUE(watcher.WaitForItems({panel.Registered(item)}));
	ASSERT_EQ(Requests(1), 1u);
	for (size_t i = 0; i < kRecords.size(); i++)
		Await({"sound", "Newsperch"});

	// The middle button checks at once.
	ASSERT_TRUE(panel.Click(item, "SecondaryActivate"));
	EXPECT_EQ(Requests(2), 2u);

	// A menu opened and closed without a click chooses nothing; the clicks below are the only
	// launches.
	panel.AboutToShow(item, 0);
	ASSERT_TRUE(panel.Event(item, 0, "opened"));
	ASSERT_TRUE(panel.Event(item, 0, "closed"));

	struct Case {
		std::string label;
		// The launch it makes ("" for Check Now, which asks the feed instead).
		std::string url;
	};
	const Case cases[] = {
	        {"Check Now", ""},
	        {"Snow__drift 0.9 - Internet radio", kRecords[1].url},
	        {std::string("GoTo ") + SITE_DOMAIN, "http://www.wendra.example/"},
	};
	size_t requests = 2;
	size_t launches = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		panel.AboutToShow(item, 0);
		MenuEntryOnBus layout = panel.Layout(item);
		const MenuEntryOnBus* entry = FindLabel(layout, c.label);
		ASSERT_NE(entry, nullptr);
		ASSERT_TRUE(panel.Event(item, entry->id, "clicked"));
		if (c.url.empty()) {
			EXPECT_EQ(Requests(++requests), requests);
		} else {
			std::vector<std::string> launch = Await({"launch", "application/x-vnd.Be-NPOS", "NPOP"});
			EXPECT_EQ(FieldValue(launch, "be:url"), c.url);
			launches++;
		}
		EXPECT_EQ(CountLines({"launch"}), launches);
	}

	MenuEntryOnBus layout = panel.Layout(item);
	const MenuEntryOnBus* quit = FindLabel(layout, "Quit");
	ASSERT_NE(quit, nullptr);
	ASSERT_TRUE(panel.Event(item, quit->id, "clicked"));
	Await({"removed", "1", "Newsperch View"});
	EXPECT_TRUE(panel.WaitUntilGone(item));
	EXPECT_TRUE(watcher.WaitForItems({}));
	EXPECT_EQ(CountLines({"launch"}), launches);
}

TEST_F(DesktopTrayTest, NewsIsOneNotificationReplacedAsItGrowsAndItsActionEndsTheBlink)
{
	FakeWatcher watcher;
	FakeNotificationServer::Behaviour playsSound;
	playsSound.capabilities = {"body", "body-markup", "actions", "sound"};
	FakeNotificationServer server(playsSound);
	ASSERT_TRUE(server.Serving());
	PanelClient panel;
	StartWithFeed(kRecords);
	std::string item = panel.WaitForItem();
	panel.Listen(item);
	for (size_t i = 0; i < kRecords.size(); i++)
		Await({"sound", "Newsperch"});

	// The last of them says the whole burst, and the newest news by its name (the check delivers
	// the first record last).
	const std::string whole = "3 new\n" + kRecords[0].Name();
	ASSERT_TRUE(server.WaitFor([&](const auto& sent) { return !sent.empty() && sent.back().body == whole; }))
	        << (server.Received().empty() ? "" : server.Received().back().body);
	std::vector<Notification> sent = server.Received();
	uint32_t id = sent.front().id;
	EXPECT_NE(id, 0u);
	EXPECT_EQ(sent.front().replaces, 0u);
	for (const Notification& notification : sent) {
		SCOPED_TRACE(notification.body);
		EXPECT_EQ(notification.id, id);
		EXPECT_EQ(notification.summary, "Newsperch");
		EXPECT_EQ(notification.appName, "Deskbar");
		EXPECT_EQ(notification.actions, (std::vector<std::string>{"default", "Show"}));
		EXPECT_EQ(notification.imageWidth, 48);
		EXPECT_EQ(notification.imageHeight, 48);
		// The server plays the sound; the host hands it over instead of playing it too.
		EXPECT_EQ(notification.soundName, "message-new-instant");
	}
	for (size_t i = 1; i < sent.size(); i++)
		EXPECT_EQ(sent[i].replaces, id);

	// Clicking the notification is a click on the icon: the news is seen and the blink ends for
	// good, not just until the next pulse.
	ASSERT_TRUE(
	        panel.WaitForSignals([](const auto& s) { return Count(s, "NewStatus NeedsAttention") == 1; }));
	server.Invoke(id, "default");
	ASSERT_TRUE(panel.WaitForSignals([](const auto& s) { return Count(s, "NewStatus Active") == 1; }));
	EXPECT_FALSE(panel.WaitForSignals([](const auto& s) { return Count(s, "NewStatus NeedsAttention") > 1; },
	                                  3000ms));
	EXPECT_EQ(panel.StringProperty(item, "Status"), "Active");
	EXPECT_EQ(panel.Pixmaps(item, "IconPixmap").at(0), MiniIcon(false));
	EXPECT_EQ(server.Received().size(), sent.size());
}

TEST_F(DesktopTrayTest, NoPanelAndASilentServerNeverHoldTheTray)
{
	FakeNotificationServer::Behaviour neverAnswers;
	neverAnswers.capabilities = {"body"};
	neverAnswers.answers = false;
	FakeNotificationServer silent(neverAnswers);
	ASSERT_TRUE(silent.Serving());
	StartWithFeed(kRecords);
	for (size_t i = 0; i < kRecords.size(); i++)
		Await({"sound", "Newsperch"});
	ASSERT_TRUE(silent.WaitFor([](const auto& sent) { return !sent.empty(); }));

	// The tray goes on answering while the notification waits for its answer.
	Command("click 1 secondary \"Check Now\"");
	Await({"menu", "Options"});
	EXPECT_EQ(Requests(2), 2u);
	EXPECT_TRUE(fHost->WaitForError("no desktop notifications")) << fHost->ErrorText();
	EXPECT_TRUE(fHost->WaitForError("no StatusNotifierWatcher")) << fHost->ErrorText();
}

TEST_F(DesktopTrayTest, TheSoundsWindowChoosesWhatTheEventsPlay)
{
	StartWithFeed({});
	Command("click 1 secondary Configure");
	Await({"window", "shown"});
	Command("press \"Configure Sound\"");
	std::vector<std::string> shown = Await({"window", "shown"});
	ASSERT_GE(shown.size(), 4u);
	EXPECT_EQ(shown[3], "Sounds");
	EXPECT_EQ(std::vector<std::string>(shown.begin() + 4, shown.end()),
	          (std::vector<std::string>{"text", "Newsperch", "message-new-instant", "button", "Save"}));

	// Not a theme's sound: the field shows the choice again and the window stays.
	Command("type Newsperch ../../secret");
	Command("press Save");
	std::vector<std::string> changed;
	do {
		changed = Await({"window", "changed", shown[2]});
	} while (!changed.empty() && changed[6] != "message-new-instant");
	Command("type Newsperch bell");
	Command("press Save");
	Await({"window", "closed", shown[2]});
	EXPECT_EQ(ReadFile(fFolder + "/settings/deskbar_sounds"), "bell\tNewsperch\n");
}

} // namespace
} // namespace desktop_test
