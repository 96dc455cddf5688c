// Internal to the renderer: the font files in which the kit's face may be drawn, as the desktop's
// own font matching (fontconfig) ranks them. The face the kit's windows are laid out for comes
// first, DejaVu Sans Condensed, then DejaVu Sans, then what the configuration counts as
// sans-serif, then the rest of the machine's faces; only scalable faces with every printable ASCII
// character are listed. Safe from any thread; each call reads the configuration afresh.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

struct FontFace {
	std::string file;
	// The face's index in a file that holds several.
	int32 index = 0;
};

// Best first. `configFile` names a fontconfig configuration to read instead of the desktop's
// (for tests); empty with no fonts, or when the configuration cannot be read.
std::vector<FontFace> MatchTextFaces(const std::string& configFile = "");

} // namespace BPrivate
