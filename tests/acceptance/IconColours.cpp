/*
 * Compares pictures as sets of colours, without regard to where a pixel lies: a colour found in
 * neither source, as smoothing or scaling would mix, counts as foreign.
 */
#include "IconColours.h"

namespace acceptance {

std::set<uint32_t> OpaqueColours(const BusClient::Pixmap& pixmap)
{
	std::set<uint32_t> colours;
	// Four bytes a pixel, alpha first: 255, 18, 52, 86 gives 0x123456. An incomplete last pixel is
	// left out.
	for (size_t at = 0; at + 4 <= pixmap.argb.size(); at += 4) {
		if (pixmap.argb[at] == 255)
			colours.insert(uint32_t(pixmap.argb[at + 1]) << 16 | uint32_t(pixmap.argb[at + 2]) << 8 |
			               pixmap.argb[at + 3]);
	}
	return colours;
}

std::set<uint32_t> ForeignColours(const Picture& shown, const Picture& before,
                                  const BusClient::Pixmap& picture, uint32_t mask)
{
	std::set<uint32_t> allowed;
	for (uint32_t colour : OpaqueColours(picture))
		allowed.insert(colour & mask);
	for (uint32_t colour : before.pixels)
		allowed.insert(colour & mask);
	std::set<uint32_t> foreign;
	for (uint32_t colour : shown.pixels) {
		// Compared masked but reported whole, so a failure names the colour really shown.
		if (!allowed.count(colour & mask))
			foreign.insert(colour);
	}
	return foreign;
}

} // namespace acceptance
