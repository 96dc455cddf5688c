// The replicant's icon as the real panels and trays show it: it appears in the panel's tray at the
// size the panel gives its icons, with the bird's colours, and blinks when news comes.
#include <algorithm>

#include "PanelCases.h"

namespace acceptance {
namespace {

class PanelIconTest : public DesktopTest, public testing::WithParamInterface<PanelCase> {};

// The robin's breast, as the view draws it (0xff6633) and as the blink inverts it: a panel that
// shows anything else in the icon's place (a placeholder while the item asks for attention) shows
// no bird. Compared by the top four bits of each channel, as GNOME Shell draws with software
// OpenGL.
bool ShowsTheBird(const Picture& picture)
{
	return std::any_of(picture.pixels.begin(), picture.pixels.end(), [](uint32_t pixel) {
		uint32_t coarse = pixel & 0xf0f0f0;
		return coarse == (0xff6633 & 0xf0f0f0) || coarse == (0x0099cc & 0xf0f0f0);
	});
}

TEST_P(PanelIconTest, TheIconAppearsInTheTrayAndBlinksOnNews)
{
	const PanelCase& panel = GetParam();
	StartDesktop(panel.desktop, panel.manager);
	StartPanel(panel.recipe, panel.options);
	StartHost();
	std::optional<Rect> icon = AwaitIcon();
	ASSERT_TRUE(icon) << "nothing appeared in " << panel.name << "; docked:" << DockedIcons();
	Picture shown = fScreen->Shot(*icon);
	KeepShot("panel", fScreen->Shot(fPanel.Area(*fScreen)));
	KeepShot("icon", shown, 8);
	EXPECT_TRUE(fPanel.Area(*fScreen).Contains(*icon)) << *icon;
	EXPECT_GE(icon->width, 12) << *icon;
	EXPECT_LE(icon->width, panel.iconSize) << *icon << "; the windows there:" << WindowsAt(*icon);
	EXPECT_GE(icon->height, 12) << *icon;
	EXPECT_LE(icon->height, panel.iconSize) << *icon;
	EXPECT_GT(shown.Colours(), 3u) << "no bird in " << *icon;

	ServeNews({{"Saltbox 2.1", "Keeps your recipes", "http://www.wendra.example/app/30"}});
	fHost->Await({"sound", "Newsperch"});
	// As drawn and inverted: two pictures that differ.
	std::vector<Picture> seen = AwaitPictures(*icon, 2);
	ASSERT_GE(seen.size(), 2u) << "the icon does not blink";
	for (size_t i = 0; i < seen.size(); i++) {
		KeepShot("blink-" + std::to_string(i), seen[i], 8);
		EXPECT_TRUE(ShowsTheBird(seen[i])) << "no bird in the blink's picture " << i;
	}
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelIconTest, testing::Values(kXfce, kLxqt, kTint2), CaseName);

// GTK trays size an icon by its WM_NORMAL_HINTS.
INSTANTIATE_TEST_SUITE_P(GtkTrays, PanelIconTest, testing::Values(kXfceXEmbed), CaseName);
INSTANTIATE_TEST_SUITE_P(Sessions, PanelIconTest, testing::Values(kPlasma, kGnome), CaseName);
// trayer grows leftwards as the icon docks: the icon's place is found in the strip it grows into.
INSTANTIATE_TEST_SUITE_P(Trayer, PanelIconTest, testing::Values(kTrayer), CaseName);

// An XEmbed tray gives the icon a slot of its own size: the picture stands centred in it, on the
// tray's own background.
class XEmbedSlotTest : public DesktopTest, public testing::WithParamInterface<PanelCase> {};

TEST_P(XEmbedSlotTest, ThePictureIsCentredInTheSlotOnTheTraysBackground)
{
	StartDesktop(GetParam().desktop, GetParam().manager);
	StartPanel(GetParam().recipe, GetParam().options);
	StartHost();
	ASSERT_TRUE(AwaitIcon()) << "no icon in " << GetParam().name;
	std::vector<WindowId> docked = fScreen->EmbeddedIcons();
	ASSERT_EQ(docked.size(), 1u) << DockedIcons();
	std::optional<Rect> slot = fScreen->Viewable(docked[0]);
	ASSERT_TRUE(slot);
	EXPECT_EQ(slot->width, GetParam().iconSize);
	EXPECT_EQ(slot->height, GetParam().iconSize);
	Picture shown = fScreen->Shot(*slot);
	KeepShot("slot", shown, 8);
	// The picture's square in the middle of the slot; around it, and wherever the picture is
	// transparent, what the tray showed there before.
	Rect square = {slot->x + (slot->width - 16) / 2, slot->y + (slot->height - 16) / 2, 16, 16};
	std::optional<Rect> drawn = Difference(fPanelBefore->Crop(*slot), shown);
	ASSERT_TRUE(drawn) << "the slot shows nothing";
	EXPECT_TRUE(square.Contains(*drawn)) << "drawn at " << *drawn << ", the middle of the slot is " << square;
}

INSTANTIATE_TEST_SUITE_P(Panels, XEmbedSlotTest, testing::Values(kTint2), CaseName);

} // namespace
} // namespace acceptance
