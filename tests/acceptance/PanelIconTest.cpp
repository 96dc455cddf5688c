// The replicant's icon as the real panels and trays show it: it appears in the panel's tray at the
// size the panel gives its icons, with the bird's colours, and blinks when news comes.
#include "DesktopTest.h"

namespace acceptance {
namespace {

struct PanelCase {
	const char* name;
	PanelRecipe recipe;
	PanelOptions options;
	SessionBusOptions bus;
	// The side of the square the panel shows icons at.
	int iconSize;
};

std::ostream& operator<<(std::ostream& stream, const PanelCase& panel)
{
	return stream << panel.name;
}

const SessionBusOptions kXfconf = {.activatable = {"org.xfce.Xfconf"}};
// No StatusNotifierWatcher: the plug-in is then an XEmbed tray alone, and the host docks there.
const SessionBusOptions kXfconfWithoutWatcher = {.activatable = {"org.xfce.Xfconf"},
                                                 .denied = {"org.kde.StatusNotifierWatcher"}};

class PanelIconTest : public DesktopTest, public testing::WithParamInterface<PanelCase> {};

TEST_P(PanelIconTest, TheIconAppearsInTheTrayAndBlinksOnNews)
{
	const PanelCase& panel = GetParam();
	StartDesktop({.bus = panel.bus});
	StartPanel(panel.recipe, panel.options);
	StartHost();
	std::optional<Rect> icon = AwaitIcon();
	ASSERT_TRUE(icon) << "nothing appeared in " << panel.name;
	Picture shown = fScreen->Shot(*icon);
	Keep(std::string(panel.name) + "-icon", fScreen->Shot(fPanel.Area(*fScreen)));
	Keep(std::string(panel.name) + "-icon-x8", shown, 8);
	EXPECT_TRUE(fPanel.Area(*fScreen).Contains(*icon)) << *icon;
	EXPECT_GE(icon->width, 12) << *icon;
	EXPECT_LE(icon->width, panel.iconSize) << *icon;
	EXPECT_GE(icon->height, 12) << *icon;
	EXPECT_LE(icon->height, panel.iconSize) << *icon;
	EXPECT_GT(shown.Colours(), 3u) << "no bird in " << *icon;

	ServeNews({{"Saltbox 2.1", "Keeps your recipes", "http://www.wendra.example/app/30"}});
	fHost->Await({"sound", "Newsperch"});
	// Inverted, then as drawn again: two pictures that differ, both of them the bird.
	std::vector<Picture> seen = AwaitPictures(*icon, 3);
	ASSERT_GE(seen.size(), 2u) << "the icon does not blink";
	for (size_t i = 0; i < seen.size(); i++)
		Keep(std::string(panel.name) + "-blink-" + std::to_string(i), seen[i], 8);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelIconTest,
                         testing::Values(PanelCase{"xfce4-panel", StartXfcePanel, {}, kXfconf, 24},
                                         PanelCase{"lxqt-panel", StartLxqtPanel, {}, {}, 24},
                                         PanelCase{"xfce4-panel-xembed", StartXfcePanel,
                                                   {.statusNotifier = false}, kXfconfWithoutWatcher, 24},
                                         PanelCase{"tint2", StartTint2, {}, {}, 22},
                                         PanelCase{"trayer", StartTrayer, {}, {}, 24}),
                         [](const testing::TestParamInfo<PanelCase>& info) {
	                         std::string name = info.param.name;
	                         std::replace(name.begin(), name.end(), '-', '_');
	                         return name;
                         });

} // namespace
} // namespace acceptance
