// Where pop-up menus and their submenus open, as a table of the cases a desktop has: panels on
// each edge, views inside windows, corners of the screen, menus larger than their room.
#include <gtest/gtest.h>

#include "x11/PopUpTracker.h"

namespace {

using DeskbarHost::PlaceMenu;
using DeskbarHost::PlaceSubmenu;
using DeskbarHost::ScreenBox;
using DeskbarHost::ScreenPoint;

// A ScreenBox is left, top, width and height, not two corners.
constexpr ScreenBox kScreen{0, 0, 1280, 800};
// What openbox leaves to windows beside a 30 pixels panel on each edge, and a side panel 40 wide.
constexpr ScreenBox kAboveBottomPanel{0, 0, 1280, 770};
// The height shrinks with the top moved down: 30 + 770 still ends at the screen's bottom, 800.
constexpr ScreenBox kBelowTopPanel{0, 30, 1280, 770};
// Starts at 40 and is 1240 wide, so its right edge stays at 1280.
constexpr ScreenBox kRightOfLeftPanel{40, 0, 1240, 800};
constexpr ScreenBox kLeftOfRightPanel{0, 0, 1240, 800};

// The wanted points follow from the sizes. At the right edge 1200 + 296 passes 1280, so the menu
// ends at the point: 1200 - 296 = 904. Above a bottom panel the work area's end at 770 counts, not
// the icon's top at 774: 770 - 144 = 626. With a view from 680 to 730, the menu ends at the view's
// top: 680 - 144 = 536.
TEST(MenuPlacementTest, TheMenuOpensAtThePointFlippedWhereItHasNoRoomAndClearOfWhatWasClicked)
{
	struct Case {
		const char* what;
		ScreenPoint at;
		// Empty when nothing has to stay uncovered; then only the point and the work area decide.
		// When set, the menu keeps clear of this box as long as some side has room.
		std::optional<ScreenBox> clickToOpen;
		int width;
		int height;
		ScreenBox workArea;
		// The menu's top left corner. Where a 700 high menu goes beside a box, it is also slid up
		// to fit: 800 - 700 = 100. Where it must cover the box, 400 pixels above beat 200 below,
		// and the top stops at 0.
		ScreenPoint want;
	} cases[] = {
	        {"room on every side: at the point", {100, 100}, std::nullopt, 296, 144, kScreen, {100, 100}},
	        {"at the right edge: to the left of the point",
	         {1200, 100},
	         std::nullopt,
	         296,
	         144,
	         kScreen,
	         {904, 100}},
	        {"at the bottom edge: above the point", {100, 750}, std::nullopt, 296, 144, kScreen, {100, 606}},
	        {"in the bottom right corner: both", {1200, 750}, std::nullopt, 296, 144, kScreen, {904, 606}},
	        {"an icon in a bottom panel: above the icon and the panel",
	         {15, 785},
	         ScreenBox{4, 774, 16, 16},
	         296,
	         144,
	         kAboveBottomPanel,
	         {15, 626}},
	        {"an icon at the right end of a bottom panel: above it, to the left of the point",
	         {1265, 785},
	         ScreenBox{1254, 774, 16, 16},
	         296,
	         144,
	         kAboveBottomPanel,
	         {969, 626}},
	        {"an icon in a top panel: below the panel",
	         {1265, 15},
	         ScreenBox{1254, 4, 16, 16},
	         296,
	         144,
	         kBelowTopPanel,
	         {969, 30}},
	        {"an icon in a panel that keeps no strip: below the icon, not over it",
	         {15, 10},
	         ScreenBox{4, 2, 16, 16},
	         296,
	         144,
	         kScreen,
	         {15, 18}},
	        {"a view in a window: below the view",
	         {80, 70},
	         ScreenBox{50, 50, 100, 50},
	         296,
	         144,
	         kScreen,
	         {80, 100}},
	        {"a view low on the screen: above the view",
	         {80, 700},
	         ScreenBox{50, 680, 100, 50},
	         296,
	         144,
	         kScreen,
	         {80, 536}},
	        {"an icon in a left panel: at its height, right of the panel",
	         {10, 300},
	         ScreenBox{2, 292, 16, 16},
	         296,
	         144,
	         kRightOfLeftPanel,
	         {40, 300}},
	        {"an icon in a right panel: at its height, left of the panel",
	         {1270, 300},
	         ScreenBox{1262, 292, 16, 16},
	         296,
	         144,
	         kLeftOfRightPanel,
	         {944, 300}},
	        {"no room below or above what was clicked: beside it",
	         {550, 400},
	         ScreenBox{500, 300, 100, 200},
	         296,
	         700,
	         kScreen,
	         {600, 100}},
	        {"no room beside it either: over it from the side with more room",
	         {650, 500},
	         ScreenBox{100, 400, 1100, 200},
	         296,
	         700,
	         kScreen,
	         {650, 0}},
	        {"taller than the work area: from its top",
	         {100, 100},
	         std::nullopt,
	         296,
	         900,
	         kAboveBottomPanel,
	         {100, 0}},
	        {"wider than the work area: from its left",
	         {100, 100},
	         std::nullopt,
	         1400,
	         100,
	         kScreen,
	         {0, 100}},
	};
	for (const Case& c : cases) {
		// Names the failing row, as the expectations below are shared by every case.
		SCOPED_TRACE(c.what);
		ScreenPoint got = PlaceMenu(c.at, c.clickToOpen, c.width, c.height, c.workArea);
		EXPECT_EQ(got.x, c.want.x);
		EXPECT_EQ(got.y, c.want.y);
	}
}

// A submenu overlaps its parent by one pixel. On the right that gives 100 + 296 - 1 = 395, on the
// left 984 + 1 - 120 = 865. Vertically it slides only as far as the work area demands: 770 - 80 =
// 690 above a bottom panel, and from 10 down to 30 below a top one.
TEST(MenuPlacementTest, ASubmenuOpensBesideItsParentWithinTheWorkArea)
{
	struct Case {
		const char* what;
		ScreenBox parent;
		// The height on the screen the submenu would like to start at, that of its entry; the
		// result differs from it only when the work area forces a slide.
		int top;
		int width;
		int height;
		ScreenBox workArea;
		// In the last case the parent leaves 0 pixels on its left and 80 on its right, both short
		// of 200. The right wins, and the submenu is pushed back over its parent to end at the
		// screen's edge: 1280 - 200 = 1080.
		ScreenPoint want;
	} cases[] = {
	        {"on the right, level with its entry", {100, 100, 296, 144}, 120, 120, 80, kScreen, {395, 120}},
	        {"on the left where the right has no room",
	         {984, 100, 296, 144},
	         120,
	         120,
	         80,
	         kScreen,
	         {865, 120}},
	        {"slid up to stay above a bottom panel",
	         {15, 626, 296, 144},
	         750,
	         120,
	         80,
	         kAboveBottomPanel,
	         {310, 690}},
	        {"slid down to stay below a top panel",
	         {969, 30, 296, 144},
	         10,
	         120,
	         80,
	         kBelowTopPanel,
	         {850, 30}},
	        {"no room on either side: on the side with more",
	         {0, 0, 1200, 100},
	         20,
	         200,
	         80,
	         kScreen,
	         {1080, 20}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		ScreenPoint got = PlaceSubmenu(c.parent, c.top, c.width, c.height, c.workArea);
		// Both coordinates are checked without stopping, so one run shows whether the side, the
		// slide or both went wrong.
		EXPECT_EQ(got.x, c.want.x);
		EXPECT_EQ(got.y, c.want.y);
	}
}

} // namespace
