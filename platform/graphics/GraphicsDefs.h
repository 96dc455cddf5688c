// Colours, colour spaces, drawing modes and the system colour map.
#pragma once

#include <SupportDefs.h>

struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	constexpr bool operator==(const rgb_color& other) const = default;
};

constexpr rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
	return rgb_color{red, green, blue, alpha};
}

enum color_space : uint32 {
	B_NO_COLOR_SPACE = 0x0000,
	// One byte per pixel: an index into the system colour map.
	B_CMAP8 = 0x0004,
	// Four bytes per pixel, in memory order blue, green, red, alpha.
	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008,
};

enum drawing_mode : uint8 {
	// The source replaces the destination, all four channels.
	B_OP_COPY = 0,
	// Transparent source pixels are skipped; the others are blended by their alpha.
	B_OP_OVER = 1,
	// Under every non-transparent source pixel the destination's colour is inverted (alpha kept),
	// so drawing the same thing twice restores what was there.
	B_OP_INVERT = 3,
	// As B_OP_OVER: transparent pixels skipped, the rest blended by their alpha.
	B_OP_ALPHA = 10,
};

// The index of the system colour map that means "no pixel here" in B_CMAP8 bitmaps.
inline constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
// The colour the transparent index stands for; its alpha is 0.
inline constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};

// The system colour map, our own: 32 greys from black to white (indices 0 to 31), a 6 by 6 by 6
// colour cube (32 to 247, red slowest, each channel in steps of 51), seven extra colours and, at
// index 255, the transparent entry. Constant for the life of the process.
struct color_map {
	int32 id;
	rgb_color color_list[256];
	// For each index, the index nearest to its inverted colour (the transparent index maps to itself).
	uint8 inversion_map[256];
	// The index nearest to each colour with 5 bits per channel: [(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)].
	uint8 index_map[32768];
};

// The map; never null, valid for the life of the process.
const color_map* system_colors();

// The opaque entry of the system colour map nearest to the colour (never the transparent index).
uint8 index_for_color(rgb_color color);
inline uint8 index_for_color(uint8 red, uint8 green, uint8 blue)
{
	return index_for_color(make_color(red, green, blue));
}
