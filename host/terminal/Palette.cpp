#include "Palette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace DeskbarHost {

namespace {

// xterm's levels of the 6 by 6 by 6 cube.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The 8 basic colours as xterm shows them by default.
constexpr Colour kBasic[8] = {{0, 0, 0},   {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                              {0, 0, 238}, {205, 0, 205}, {0, 205, 205}, {229, 229, 229}};

int Distance(Colour a, Colour b)
{
	// Weighted as the eye weighs the channels, enough to keep greys grey.
	int dr = int(a.red) - int(b.red);
	int dg = int(a.green) - int(b.green);
	int db = int(a.blue) - int(b.blue);
	return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

int NearestLevel(uint8 value)
{
	int best = 0;
	for (int i = 1; i < 6; i++) {
		if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value))
			best = i;
	}
	return best;
}

} // namespace

bool SaysDirectColour(const char* colorTerm)
{
	return colorTerm != nullptr &&
	       (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0);
}

ColourDepth DepthFor(int colours, bool direct, bool wanted)
{
	if (direct && wanted && colours >= (1 << 24))
		return ColourDepth::Direct;
	if (colours >= 256 && !direct)
		return ColourDepth::Palette256;
	if (colours >= 8 && !direct)
		return ColourDepth::Eight;
	// A direct terminal that was not asked for: its numbers are values, not an index.
	if (direct && colours >= (1 << 24))
		return ColourDepth::Direct;
	return ColourDepth::None;
}

int ColourNumber(Colour colour, ColourDepth depth)
{
	switch (depth) {
	case ColourDepth::None:
		return -1;
	case ColourDepth::Direct: {
		int value = (int(colour.red) << 16) | (int(colour.green) << 8) | int(colour.blue);
		// The terminal's description sends values below 8 as its own basic colours, which each
		// theme sets its own way: the darkest blue instead is as black as black.
		return value < 8 ? 8 : value;
	}
	case ColourDepth::Palette256: {
		int r = NearestLevel(colour.red), g = NearestLevel(colour.green), b = NearestLevel(colour.blue);
		int cube = 16 + 36 * r + 6 * g + b;
		int average = (int(colour.red) + int(colour.green) + int(colour.blue)) / 3;
		int grey = std::clamp((average - 3) / 10, 0, 23);
		int greyNumber = 232 + grey;
		return Distance(colour, ColourOfNumber(greyNumber, depth)) <
		                       Distance(colour, ColourOfNumber(cube, depth))
		               ? greyNumber
		               : cube;
	}
	case ColourDepth::Eight: {
		int best = 0;
		for (int i = 1; i < 8; i++) {
			if (Distance(colour, kBasic[i]) < Distance(colour, kBasic[best]))
				best = i;
		}
		return best;
	}
	}
	return -1;
}

Colour ColourOfNumber(int number, ColourDepth depth)
{
	switch (depth) {
	case ColourDepth::None:
		return {};
	case ColourDepth::Direct:
		return {uint8(number >> 16), uint8(number >> 8), uint8(number)};
	case ColourDepth::Palette256:
		if (number >= 232) {
			uint8 level = uint8(8 + 10 * (number - 232));
			return {level, level, level};
		}
		if (number >= 16) {
			int cube = number - 16;
			return {uint8(kCubeLevels[cube / 36]), uint8(kCubeLevels[(cube / 6) % 6]),
			        uint8(kCubeLevels[cube % 6])};
		}
		return number < 8 ? kBasic[number] : kBasic[number - 8];
	case ColourDepth::Eight:
		return kBasic[number & 7];
	}
	return {};
}

std::string DirectVariant(const std::string& term)
{
	size_t dash = term.find('-');
	std::string family = term.substr(0, dash);
	if (family.empty() || term.find("-direct") != std::string::npos)
		return "";
	return family + "-direct";
}

} // namespace DeskbarHost
