/*
 * Turns a list of menu entries into rectangles and then into pixels. LayOutMenu measures the
 * labels and stacks one rectangle per entry; MenuEntryAt, PaintMenu and PaintMenuEntry then work
 * from that layout, pairing entries and rectangles by index, so the list must stay the same
 * between the calls. PaintMenu draws a whole level and PaintMenuEntry redraws one entry of it.
 * Both go through DrawEntry, so a repainted entry looks as it does in the full picture.
 */
#include <MenuPainter.h>

#include <Painter.h>
#include <TextFace.h>

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

constexpr rgb_color kBackground = {232, 232, 232, 255};
constexpr rgb_color kHighlight = {168, 168, 168, 255};
constexpr rgb_color kFrame = {96, 96, 96, 255};
constexpr rgb_color kShine = {255, 255, 255, 255};
constexpr rgb_color kShade = {184, 184, 184, 255};
constexpr rgb_color kText = {0, 0, 0, 255};
constexpr rgb_color kDisabledText = {144, 144, 144, 255};

// Room left of the label for a mark, and right of it for a submenu's arrow.
constexpr int32 kLeftMargin = 16;
constexpr int32 kRightMargin = 18;
constexpr int32 kVerticalPadding = 3;
constexpr int32 kSeparatorHeight = 7;
// The outline and the lit or shaded line inside it take one pixel each; entries start within them.
constexpr int32 kBorder = 2;
constexpr int32 kMinimumWidth = 60;

// The edges are inclusive: equal left and right paint one column.
void Fill(FrameBuffer& buffer, int32 left, int32 top, int32 right, int32 bottom, rgb_color color)
{
	FillRect(buffer, BRect(float(left), float(top), float(right), float(bottom)), buffer.Bounds(), color,
	         B_OP_COPY);
}

void DrawMark(FrameBuffer& buffer, BRect item, rgb_color color)
{
	// A tick: a short stroke down to the bottom and a long one up to the right.
	int32 x = int32(item.left) + 4;
	int32 y = int32((item.top + item.bottom) / 2);
	// The two strokes cover eight columns, item.left + 4 to item.left + 11, which keeps them
	// within kLeftMargin.
	for (int32 i = 0; i < 3; i++)
		Fill(buffer, x + i, y + i - 1, x + i, y + i + 1, color);
	for (int32 i = 0; i < 5; i++)
		Fill(buffer, x + 3 + i, y + 1 - i, x + 3 + i, y + 2 - i, color);
}

void DrawArrow(FrameBuffer& buffer, BRect item, rgb_color color)
{
	// A small triangle pointing right, where the submenu opens.
	int32 x = int32(item.right) - 10;
	int32 y = int32((item.top + item.bottom) / 2);
	// Columns of 7, 5, 3 and 1 pixels, each centred on y.
	for (int32 i = 0; i < 4; i++)
		Fill(buffer, x + i, y - 3 + i, x + i, y + 3 - i, color);
}

// Fills no background of its own except the highlight, so the caller must have filled the item
// first: text is blended by coverage, and drawing over an old label would thicken its edges.
void DrawEntry(FrameBuffer& buffer, const MenuEntry& entry, BRect item, bool highlighted, float fontSize)
{
	if (entry.separator) {
		int32 y = int32((item.top + item.bottom) / 2);
		Fill(buffer, int32(item.left) + 2, y, int32(item.right) - 2, y, kShade);
		Fill(buffer, int32(item.left) + 2, y + 1, int32(item.right) - 2, y + 1, kShine);
		return;
	}
	if (highlighted && IsMenuEntryChoosable(entry))
		FillRect(buffer, item, buffer.Bounds(), kHighlight, B_OP_COPY);
	TextMetrics metrics = MetricsOf(fontSize);
	rgb_color color = entry.enabled ? kText : kDisabledText;
	BPoint baseline(item.left + kLeftMargin, item.top + kVerticalPadding + metrics.ascent);
	DrawText(buffer, entry.label.c_str(), baseline, fontSize, item, color);
	if (entry.marked)
		DrawMark(buffer, item, color);
	if (entry.hasSubmenu)
		DrawArrow(buffer, item, color);
}

} // namespace

bool IsMenuEntryChoosable(const MenuEntry& entry)
{
	return !entry.separator && entry.enabled;
}

MenuLayout LayOutMenu(const std::vector<MenuEntry>& entries, float fontSize)
{
	MenuLayout layout;
	layout.fontSize = fontSize > 0 ? fontSize : kDefaultFontSize;
	TextMetrics metrics = MetricsOf(layout.fontSize);
	int32 itemHeight = int32(metrics.ascent + metrics.descent) + 2 * kVerticalPadding;
	float widest = 0;
	for (const MenuEntry& entry : entries) {
		if (!entry.separator)
			widest = std::max(widest, TextWidth(entry.label.c_str(), layout.fontSize));
	}
	// A widest label of 40.2 pixels counts as 41, and 41 + 16 + 18 + 4 makes the level 79 wide.
	layout.width =
	        std::max(kMinimumWidth, int32(std::ceil(widest)) + kLeftMargin + kRightMargin + 2 * kBorder);
	int32 y = kBorder;
	for (const MenuEntry& entry : entries) {
		int32 height = entry.separator ? kSeparatorHeight : itemHeight;
		// The rectangle's edges are inclusive, hence the - 1: an entry 19 tall at y = 2 ends at
		// 20, and the next starts at 21.
		layout.entries.push_back(
		        BRect(float(kBorder), float(y), float(layout.width - 1 - kBorder), float(y + height - 1)));
		y += height;
	}
	// A level with no entries, or with a lone separator, still gets the height of one item.
	layout.height = std::max(y + kBorder, 2 * kBorder + itemHeight);
	return layout;
}

int32 MenuEntryAt(const MenuLayout& layout, BPoint where)
{
	for (size_t i = 0; i < layout.entries.size(); i++) {
		if (layout.entries[i].Contains(where))
			return int32(i);
	}
	// Points on the border end up here too, since no entry's rectangle reaches it.
	return -1;
}

Pixels PaintMenu(const std::vector<MenuEntry>& entries, const MenuLayout& layout, int32 highlighted)
{
	FrameBuffer buffer;
	buffer.Resize(layout.width, layout.height);
	int32 right = layout.width - 1;
	int32 bottom = layout.height - 1;
	Fill(buffer, 0, 0, right, bottom, kBackground);
	// A dark frame with a lit top-left and a shaded bottom-right inside it.
	StrokeRect(buffer, buffer.Bounds(), buffer.Bounds(), kFrame);
	// The shade is drawn after the shine, so the two corners they share, top right and bottom
	// left, end up shaded.
	Fill(buffer, 1, 1, right - 1, 1, kShine);
	Fill(buffer, 1, 1, 1, bottom - 1, kShine);
	Fill(buffer, 1, bottom - 1, right - 1, bottom - 1, kShade);
	Fill(buffer, right - 1, 1, right - 1, bottom - 1, kShade);

	for (size_t i = 0; i < entries.size() && i < layout.entries.size(); i++)
		DrawEntry(buffer, entries[i], layout.entries[i], int32(i) == highlighted, layout.fontSize);
	Pixels pixels;
	pixels.width = buffer.width;
	pixels.height = buffer.height;
	// Both types use the same byte order and row length, so the bits move over without conversion.
	pixels.bits = std::move(buffer.bits);
	return pixels;
}

void PaintMenuEntry(Pixels& pixels, const std::vector<MenuEntry>& entries, const MenuLayout& layout,
                    int32 index, int32 highlighted)
{
	// Checked before the bits are taken, so a bad index or a layout of another size leaves the
	// picture untouched.
	if (index < 0 || size_t(index) >= entries.size() || size_t(index) >= layout.entries.size() ||
	    pixels.width != layout.width || pixels.height != layout.height)
		return;
	// The picture's own bits, lent to a frame buffer for the drawing and handed back.
	FrameBuffer buffer;
	buffer.width = pixels.width;
	buffer.height = pixels.height;
	buffer.bits = std::move(pixels.bits);
	BRect item = layout.entries[size_t(index)];
	// Wipes the earlier highlight and label, which DrawEntry would otherwise draw over.
	FillRect(buffer, item, buffer.Bounds(), kBackground, B_OP_COPY);
	DrawEntry(buffer, entries[size_t(index)], item, index == highlighted, layout.fontSize);
	pixels.bits = std::move(buffer.bits);
}

} // namespace BPrivate
