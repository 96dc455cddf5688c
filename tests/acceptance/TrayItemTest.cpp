// The tray item as a person meets it in a panel beyond the icon's place: its name, its picture at
// the panel's size, and what the host says while a person does nothing but look.
#include <set>

#include "BusClient.h"
#include "Eventually.h"
#include "IconColours.h"
#include "MenuDumper.h"
#include "PanelCases.h"

namespace acceptance {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";

class TrayItemTest : public DesktopTest, public testing::WithParamInterface<PanelCase> {
protected:
	void SetUp() override
	{
		StartDesktop(GetParam().desktop, GetParam().manager);
		ASSERT_NO_FATAL_FAILURE(StartPanel(GetParam().recipe, GetParam().options));
		StartHost();
		std::optional<Rect> icon = AwaitIcon();
		ASSERT_TRUE(icon) << "no icon in " << GetParam().name;
		fIcon = *icon;
		std::optional<std::string> item = AwaitStatusNotifierItem(*fDesktop);
		ASSERT_TRUE(item) << "no StatusNotifierItem on the bus";
		fItem = *item;
	}

	Rect fIcon;
	std::string fItem;
};

// The icon at the panel's size has the picture's own colours only: the panel draws the size it
// shows, looked up by name in the item's theme folder, and scales no pixmap by a fraction.
TEST_P(TrayItemTest, TheIconAtThePanelsSizeHasThePicturesOwnColours)
{
	BusClient bus(fDesktop->BusAddress());
	std::vector<BusClient::Pixmap> pixmaps =
	        bus.PixmapProperty(fItem, kItemPath, kItemInterface, "IconPixmap");
	auto small = std::find_if(pixmaps.begin(), pixmaps.end(),
	                          [](const BusClient::Pixmap& pixmap) { return pixmap.width == 16; });
	ASSERT_NE(small, pixmaps.end()) << "no 16 px picture";
	Picture shown = fScreen->Shot(fIcon);
	KeepShot("icon", shown, 8);
	std::set<uint32_t> foreign = ForeignColours(shown, fPanelBefore->Crop(fIcon), *small);
	EXPECT_TRUE(foreign.empty()) << foreign.size() << " colours that the picture does not have, at " << fIcon;
}

// The title is the program's own name, not the view's internal one.
TEST_P(TrayItemTest, TheItemIsNamedAfterTheProgram)
{
	BusClient bus(fDesktop->BusAddress());
	EXPECT_EQ(bus.StringProperty(fItem, kItemPath, kItemInterface, "Title"), std::string("Newsperch"));
}

// Every property panels ask for is answered, IconAccessibleDesc and AttentionAccessibleDesc too.
TEST_P(TrayItemTest, EveryPropertyPanelsAskForIsAnswered)
{
	BusClient bus(fDesktop->BusAddress());
	for (const char* property : {"IconAccessibleDesc", "AttentionAccessibleDesc"})
		EXPECT_TRUE(bus.StringProperty(fItem, kItemPath, kItemInterface, property)) << property;
}

// A "menu" line comes when a person opens the menu, once a click, and none at start.
TEST_P(TrayItemTest, OneMenuLineWhenAPersonOpensTheMenu)
{
	EXPECT_EQ(fHost->CountLines({"menu"}), 0u);
	ASSERT_TRUE(OpenMenu(fIcon));
	fHost->Await({"menu"});
	fScreen->Key("Escape");
	ASSERT_TRUE(Eventually([&] { return fScreen->Menus().empty(); }, kAnswerDeadline, 50ms));
	EXPECT_EQ(fHost->CountLines({"menu"}), 1u);
}

// On a desktop without a sound device the sounds fail: one line of the host's own says what is
// missing, once for the whole burst, and alsa-lib's own steps stay off standard error.
TEST_P(TrayItemTest, NoSoundDeviceIsOneClearLine)
{
	ServeNews(FirstItems());
	for (size_t i = 0; i < FirstItems().size(); i++)
		fHost->Await({"sound", "Newsperch"});
	// The sounds play on a thread of their own, after the lines.
	auto missingSaid = [&] {
		std::string errors = fHost->Errors();
		size_t said = 0;
		for (const char* missing : {"no sound device", "no sound server"})
			for (size_t at = errors.find(missing); at != std::string::npos; at = errors.find(missing, at + 1))
				said++;
		return said;
	};
	EXPECT_TRUE(Eventually([&] { return missingSaid() > 0; }, 5s)) << fHost->Errors();
	EXPECT_EQ(missingSaid(), 1u) << fHost->Errors();
	std::string errors = fHost->Errors();
	EXPECT_EQ(errors.find("ALSA lib"), std::string::npos) << errors;
	EXPECT_EQ(errors.find("File or data not found"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(Panels, TrayItemTest, testing::Values(kXfce, kLxqt), CaseName);
// GNOME Shell's menus are drawn in its stage, not windows of their own: GnomeMenuTest.
INSTANTIATE_TEST_SUITE_P(Sessions, TrayItemTest, testing::Values(kPlasma), CaseName);

} // namespace
} // namespace acceptance
