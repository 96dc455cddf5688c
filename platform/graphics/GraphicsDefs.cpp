/*
 * Builds the system colour map once and finds the entry closest to a colour by trying them all.
 * The colour list must be complete before the inversion and index tables are filled, as both
 * search it.
 */
#include <GraphicsDefs.h>

#include <limits>

namespace {

int32 Distance(rgb_color a, rgb_color b)
{
	int32 dr = int32(a.red) - b.red;
	int32 dg = int32(a.green) - b.green;
	int32 db = int32(a.blue) - b.blue;
	// Weighted roughly by how strongly the eye sees each channel.
	return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Searches the 255 opaque entries and ignores alpha. The strict comparison lets the lowest index
// win a tie: black is both entry 0 and entry 32, and gives 0.
uint8 Nearest(const color_map& map, rgb_color color)
{
	uint8 best = 0;
	int32 bestDistance = std::numeric_limits<int32>::max();
	for (int32 i = 0; i < 255; i++) {
		int32 d = Distance(map.color_list[i], color);
		if (d < bestDistance) {
			bestDistance = d;
			best = uint8(i);
		}
	}
	return best;
}

color_map BuildMap()
{
	color_map map{};
	map.id = 1;
	int32 index = 0;
	for (int32 i = 0; i < 32; i++) {
		// Rounds to the nearest level: i = 1 gives 270 / 31 = 8, i = 31 gives 255.
		uint8 v = uint8((i * 255 + 15) / 31);
		map.color_list[index++] = make_color(v, v, v);
	}
	for (int32 r = 0; r < 6; r++) {
		for (int32 g = 0; g < 6; g++) {
			for (int32 b = 0; b < 6; b++)
				map.color_list[index++] = make_color(uint8(r * 51), uint8(g * 51), uint8(b * 51));
		}
	}
	const rgb_color extras[] = {
	        make_color(216, 216, 216), // the usual panel grey
	        make_color(232, 232, 232), make_color(255, 203, 0), make_color(255, 152, 0),
	        make_color(0, 0, 128),     make_color(128, 0, 0),   make_color(0, 128, 0),
	};
	// The list is now full up to the transparent entry: 32 + 216 + 7 = 255.
	for (rgb_color extra : extras)
		map.color_list[index++] = extra;
	map.color_list[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_COLOR;

	for (int32 i = 0; i < 255; i++) {
		rgb_color c = map.color_list[i];
		map.inversion_map[i] = Nearest(map, make_color(255 - c.red, 255 - c.green, 255 - c.blue));
	}
	map.inversion_map[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_MAGIC_CMAP8;

	for (int32 key = 0; key < 32768; key++) {
		// Repeats the top bits below, so 31 becomes 248 | 7 = 255 and 0 stays 0.
		auto expand = [](int32 five) { return uint8((five << 3) | (five >> 2)); };
		map.index_map[key] =
		        Nearest(map, make_color(expand(key >> 10), expand((key >> 5) & 31), expand(key & 31)));
	}
	return map;
}

} // namespace

const color_map* system_colors()
{
	static const color_map map = BuildMap();
	return &map;
}

uint8 index_for_color(rgb_color color)
{
	return Nearest(*system_colors(), color);
}
