// The kit's drawing of a pop-up menu level for hosts with a display: entries stacked at the
// menu's font size, found again under a point, and the highlight only on entries that can be
// chosen.
#include "InterfaceTestSupport.h"

#include <MenuPainter.h>
#include <TextFace.h>

#include <gtest/gtest.h>

namespace {

using BPrivate::MenuEntry;

// Both tests fix the face, so text widths do not depend on what the desktop would choose.
constexpr char kCondensed[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";

std::vector<MenuEntry> Entries()
{
	// The tests rely on these positions: 0 opens a submenu, 1 is a separator, 3 is marked and 4 is
	// disabled.
	std::vector<MenuEntry> entries(5);
	entries[0].label = "Options";
	entries[0].hasSubmenu = true;
	entries[1].separator = true;
	entries[2].label = "Saltbox 2.1 - Keeps your recipes";
	entries[3].label = "Fernsong 0.9";
	entries[3].marked = true;
	entries[4].label = "Gullwing 1.4";
	entries[4].enabled = false;
	return entries;
}

TEST(MenuPainterTest, EntriesStackAtTheMenusFontSize)
{
	ASSERT_TRUE(BPrivate::UseFontFile(kCondensed));
	std::vector<MenuEntry> entries = Entries();
	BPrivate::MenuLayout small = BPrivate::LayOutMenu(entries, 10);
	BPrivate::MenuLayout large = BPrivate::LayOutMenu(entries, 20);
	for (const BPrivate::MenuLayout* layout : {&small, &large}) {
		SCOPED_TRACE(layout->fontSize);
		ASSERT_EQ(layout->entries.size(), entries.size());
		// The edges of a BRect are inclusive, so a top one past the previous bottom means rows
		// that neither overlap nor leave a gap.
		for (size_t i = 1; i < entries.size(); i++)
			EXPECT_EQ(layout->entries[i].top, layout->entries[i - 1].bottom + 1);
		EXPECT_LT(layout->entries[1].Height(), layout->entries[0].Height());
		EXPECT_GT(layout->entries[2].Width(),
		          BPrivate::TextWidth(entries[2].label.c_str(), layout->fontSize));
		// The bottom is the last row the entry covers, while the height is a count of rows;
		// equality would put the entry one pixel outside the menu.
		EXPECT_LT(layout->entries.back().bottom, layout->height);
		for (size_t i = 0; i < entries.size(); i++) {
			BRect rect = layout->entries[i];
			// The centre of each entry must lead back to its index, the separator and the disabled
			// entry included. Being found under a point is therefore separate from being
			// highlighted.
			EXPECT_EQ(BPrivate::MenuEntryAt(
			                  *layout, BPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)),
			          int32(i));
		}
		EXPECT_EQ(BPrivate::MenuEntryAt(*layout, BPoint(0, 0)), -1);
		// Columns run from 0 to width - 1, so x = width is the first one outside.
		EXPECT_EQ(BPrivate::MenuEntryAt(*layout, BPoint(float(layout->width), 5)), -1);
	}
	EXPECT_GT(large.entries[0].Height(), small.entries[0].Height());
	EXPECT_GT(large.width, small.width);
}

TEST(MenuPainterTest, OnlyAnEntryThatCanBeChosenIsHighlighted)
{
	ASSERT_TRUE(BPrivate::UseFontFile(kCondensed));
	std::vector<MenuEntry> entries = Entries();
	BPrivate::MenuLayout layout = BPrivate::LayOutMenu(entries, 10);
	// An index of -1 highlights nothing, which gives the picture that the others are compared
	// with.
	BPrivate::Pixels plain = BPrivate::PaintMenu(entries, layout, -1);
	ASSERT_EQ(plain.width, layout.width);
	ASSERT_EQ(plain.height, layout.height);
	struct Case {
		int32 highlighted;
		// Entries 1 and 4, the separator and the disabled one, must look the same as in the plain
		// picture even when their index is passed as highlighted.
		bool changes;
	} cases[] = {{0, true}, {1, false}, {3, true}, {4, false}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.highlighted);
		BPrivate::Pixels lit = BPrivate::PaintMenu(entries, layout, c.highlighted);
		// The corner of the entry, clear of its text, shows the highlight.
		BRect rect = layout.entries[size_t(c.highlighted)];
		int32 x = int32(rect.right) - 2, y = int32(rect.top) + 1;
		// Comparing the same pixel in both pictures tells whether the highlight was drawn without
		// fixing its colour.
		EXPECT_EQ(lit.At(x, y) != plain.At(x, y), c.changes);
		// No other entry changes.
		BRect other = layout.entries[c.highlighted == 0 ? 2 : 0];
		// Entry 0 stands for the others, or entry 2 when 0 is itself highlighted.
		EXPECT_EQ(lit.At(int32(other.right) - 2, int32(other.top) + 1),
		          plain.At(int32(other.right) - 2, int32(other.top) + 1));
	}
}

} // namespace
