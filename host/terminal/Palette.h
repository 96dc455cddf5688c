// The colours a terminal can show and the nearest of them to a pixel's: 24-bit colour where the
// terminal takes it, else the 256 of xterm's palette, else the 8 basic colours, else none. Pure
// functions, any thread.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace DeskbarHost {

enum class ColourDepth { None, Eight, Palette256, Direct };

struct Colour {
	uint8 red = 0;
	uint8 green = 0;
	uint8 blue = 0;

	bool operator==(const Colour& other) const = default;
};

// Whether $COLORTERM says that the terminal takes 24-bit colour ("truecolor", "24bit").
bool SaysDirectColour(const char* colorTerm);

// The depth for a terminal with `colours` colours (terminfo's, 0 without any), where
// `direct` says that it takes 24-bit values (terminfo's RGB) and `wanted` that $COLORTERM asked
// for them.
ColourDepth DepthFor(int colours, bool direct, bool wanted);

// The colour number to hand the terminal for `colour` at `depth` (-1 for None): the packed
// 24-bit value for Direct, an index of the colour cube or the grey ramp for Palette256 (never
// the 16 system colours, which each terminal sets its own way), one of the 8 for Eight.
int ColourNumber(Colour colour, ColourDepth depth);

// The colour that `number` stands for at `depth` (the inverse, for the standard palette).
Colour ColourOfNumber(int number, ColourDepth depth);

// The terminal type to try for 24-bit colour when `term` itself has none: "xterm-256color" ->
// "xterm-direct"; empty when there is nothing to try.
std::string DirectVariant(const std::string& term);

} // namespace DeskbarHost
