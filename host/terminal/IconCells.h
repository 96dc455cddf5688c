// A view's picture as terminal cells, each cell two pixels stacked: in colour with half blocks
// ("▀" in the upper pixel's colour over the lower one's), or in ASCII, each cell a character as
// bright as its pixels are (" .:-=+*#%@"), coloured where the terminal has colours. A pixel
// whose alpha is below half is transparent: the terminal's own background shows there. Pure,
// any thread.
#pragma once

#include <InterfaceHost.h>

#include <string>
#include <vector>

#include "Canvas.h"

namespace DeskbarHost {

enum class IconGlyphs { HalfBlocks, Ascii };

struct IconCell {
	std::string glyph;
	CellStyle style;

	bool operator==(const IconCell& other) const = default;
};

// (height + 1) / 2 rows of `width` cells; half blocks always carry colours, ASCII only with
// `colour`.
std::vector<std::vector<IconCell>> IconCells(const InterfaceHost::Pixels& picture, IconGlyphs glyphs,
                                             bool colour);

} // namespace DeskbarHost
