/*
 * Sets up a private desktop for display tests: a virtual X server, a client that clicks and looks
 * on it, and an HTTP peer whose reply carries the three items. SetUp must succeed before the rest,
 * since the host and the tray manager are started with the server's name. AwaitDocked reads the
 * output of the manager that StartManager launched, and EntryCenter takes the window and entries
 * that OpenMenu returns.
 */
#include <Bitmap.h>
#include <MenuPainter.h>
#include <Node.h>
#include <NodeInfo.h>

#include "DisplayHostFixture.h"

#include <cstdlib>
#include <set>

#include "PngFile.h"
#include "ReplicantMenu.h"

namespace display_test {

const char* const kItems[3] = {"Saltbox 2.1 - Keeps your recipes", "Fernsong 0.9 - Internet radio",
                               "Gullwing 1.4 - Arranges windows"};

size_t Colours(const Image& image)
{
	std::set<uint32_t> colours;
	for (int y = 0; y < image.height; y++) {
		for (int x = 0; x < image.width; x++)
			colours.insert(image.At(x, y));
	}
	return colours.size();
}

// Index y * 16 + x holds the pixel at (x, y). An icon that can't be read gives an empty vector, so
// check the size before indexing.
std::vector<bool> IconMask()
{
	std::vector<bool> mask;
	// BRect includes its right and bottom edges, so 0 to 15 makes 16 pixels.
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	BNode node(NEWSPERCH_PROGRAM);
	BNodeInfo info(&node);
	if (info.GetIcon(&icon, B_MINI_ICON) != B_OK)
		return mask;
	for (int32 y = 0; y < 16; y++) {
		for (int32 x = 0; x < 16; x++)
			mask.push_back(icon.ColorAt(x, y).alpha != 0);
	}
	return mask;
}

void DisplayHostTest::SetUp()
{
	TrayFixture::SetUp();
	fServer = std::make_unique<XvfbServer>();
	ASSERT_FALSE(fServer->Name().empty()) << "Xvfb did not start";
	fClient = std::make_unique<XClient>(fServer->Name());
	ASSERT_TRUE(fClient->Ok());
	fPeer = std::make_unique<loopback::HttpPeer>(x11_test::FeedReply({std::begin(kItems), std::end(kItems)}));
	WriteProxySettings(fPeer->Port(), 3600);
}

void DisplayHostTest::TearDown()
{
	// The manager and the client both use the X server, so they go before it.
	TrayFixture::TearDown();
	fManager.reset();
	fClient.reset();
	fServer.reset();
	fPeer.reset();
}

void DisplayHostTest::StartDisplayHost(const std::map<std::string, std::string>& extra)
{
	std::map<std::string, std::string> environment = {
	        {"DISPLAY", fServer->Name()},
	        // What the screenshots show is drawn in this font.
	        {"NEWSPERCH_FONT", "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"},
	        {"DBUS_SESSION_BUS_ADDRESS", ""},
	        {"XDG_RUNTIME_DIR", fFolder + "/home"},
	};
	// Assigned after the defaults, so an entry in `extra` replaces the default of the same name.
	for (const auto& [name, value] : extra)
		environment[name] = value;
	StartHost("both", environment);
}

void DisplayHostTest::AddReplicant()
{
	RunProgram();
	Await({"added", "1", "Newsperch View"});
	// One sound is awaited per item, so none is left over to satisfy a later wait.
	for (size_t i = 0; i < std::size(kItems); i++)
		Await({"sound", "Newsperch"});
}

void DisplayHostTest::StartManager(const std::vector<std::string>& options)
{
	std::vector<std::string> argv = {TRAY_MANAGER, fServer->Name()};
	argv.insert(argv.end(), options.begin(), options.end());
	fManager = std::make_unique<Subprocess>(argv);
	ASSERT_TRUE(fManager->NextLine(StartsWith({"manager"}))) << fManager->ErrorText();
}

// On a timeout fIcon keeps its earlier value. The line gives window, x and y after its first word;
// the size is taken as 16 by 16, not read.
std::optional<Geometry> DisplayHostTest::AwaitDocked(Subprocess::Clock::duration timeout)
{
	std::optional<std::string> line = fManager->NextLine(StartsWith({"docked"}), timeout);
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

std::pair<Window, std::vector<InterfaceHost::MenuEntry>> DisplayHostTest::OpenMenu(int x, int y)
{
	fClient->Click(x, y, 3);
	std::vector<std::string> line = Await({"menu"});
	std::vector<Window> popUps = fClient->AwaitPopUps(1);
	EXPECT_EQ(popUps.size(), 1u) << "no menu on the display";
	return {popUps.empty() ? 0 : popUps[0], x11_test::EntriesOf(line)};
}

std::pair<int, int>
DisplayHostTest::EntryCenter(Window menu, const std::vector<InterfaceHost::MenuEntry>& entries, int32 index)
{
	// The centre is right only while the host lays out its menu at this same font size, 10.
	BPrivate::MenuLayout layout = BPrivate::LayOutMenu(entries, 10);
	Geometry at = fClient->GeometryOf(menu);
	BRect rect = layout.entries[size_t(index)];
	return {at.x + int(rect.left + rect.right) / 2, at.y + int(rect.top + rect.bottom) / 2};
}

void DisplayHostTest::Keep(const char* name, const Image& image, int scale)
{
	const char* folder = std::getenv("NEWSPERCH_SCREENSHOTS");
	if (folder == nullptr || image.width == 0)
		return;
	int width = image.width * scale, height = image.height * scale;
	std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			// Integer division repeats source pixels: at scale 3, columns 0 to 2 all read source
			// column 0.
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

} // namespace display_test
