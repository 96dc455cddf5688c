/*
 * Turns a picture into rows of terminal cells, taking two pixel rows at a time. Each pair of
 * stacked pixels is read as optional colours, empty meaning transparent, and then becomes either a
 * half block or a character chosen by brightness.
 */
#include "IconCells.h"

#include <optional>

namespace DeskbarHost {

namespace {

constexpr const char* kUpperHalf = "\u2580";
constexpr const char* kLowerHalf = "\u2584";
constexpr const char kRamp[] = ".:-=+*#%@";

std::optional<Colour> PixelAt(const InterfaceHost::Pixels& picture, int32 x, int32 y)
{
	// With an odd height the last cell row has no lower pixels; they count as transparent.
	if (y >= picture.height)
		return std::nullopt;
	rgb_color c = picture.At(x, y);
	if (c.alpha < 128)
		return std::nullopt;
	return Colour{c.red, c.green, c.blue};
}

int Luminance(Colour c)
{
	return (299 * c.red + 587 * c.green + 114 * c.blue) / 1000;
}

IconCell HalfBlock(std::optional<Colour> top, std::optional<Colour> bottom)
{
	IconCell cell;
	if (!top && !bottom) {
		cell.glyph = " ";
	} else if (top) {
		cell.glyph = kUpperHalf;
		cell.style.foreground = top;
		cell.style.background = bottom;
	} else {
		// The lower block leaves the upper half to the terminal's background, which a cell can't
		// name as a foreground.
		cell.glyph = kLowerHalf;
		cell.style.foreground = bottom;
	}
	return cell;
}

IconCell Ascii(std::optional<Colour> top, std::optional<Colour> bottom, bool colour)
{
	IconCell cell;
	if (!top && !bottom) {
		cell.glyph = " ";
		return cell;
	}
	Colour mixed;
	// A lone opaque pixel keeps its full colour instead of being averaged with the transparent
	// one.
	if (top && bottom)
		mixed = {uint8((top->red + bottom->red) / 2), uint8((top->green + bottom->green) / 2),
		         uint8((top->blue + bottom->blue) / 2)};
	else
		mixed = top ? *top : *bottom;
	// The size less its terminating zero is 9, so luminance 0 gives index 0, 128 gives 4 and 255
	// gives 8, never past the end.
	cell.glyph = std::string(1, kRamp[Luminance(mixed) * (sizeof(kRamp) - 1) / 256]);
	if (colour)
		cell.style.foreground = mixed;
	return cell;
}

} // namespace

std::vector<std::vector<IconCell>> IconCells(const InterfaceHost::Pixels& picture, IconGlyphs glyphs,
                                             bool colour)
{
	std::vector<std::vector<IconCell>> rows;
	for (int32 y = 0; y < picture.height; y += 2) {
		std::vector<IconCell> row;
		for (int32 x = 0; x < picture.width; x++) {
			std::optional<Colour> top = PixelAt(picture, x, y);
			std::optional<Colour> bottom = PixelAt(picture, x, y + 1);
			row.push_back(glyphs == IconGlyphs::HalfBlocks ? HalfBlock(top, bottom)
			                                               : Ascii(top, bottom, colour));
		}
		rows.push_back(std::move(row));
	}
	return rows;
}

} // namespace DeskbarHost
