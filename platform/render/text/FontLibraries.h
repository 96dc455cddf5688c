// Internal to the renderer: the calls of FreeType and fontconfig that the kit's face makes,
// reached through the libraries opened when the kit first needs a face instead of linked into the
// program. A process that never draws or measures text (an idle Deskbar host, whose windows and
// menus stay shut) then maps neither them nor what they bring (libpng, zlib, brotli, expat): more
// than half a megabyte resident.
//
// Each library is opened at the first call that asks for it and stays open for the life of the
// process, so that the calls and what they return stay valid. Safe from any thread.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace BPrivate {

struct FreeTypeCalls {
	decltype(&FT_Init_FreeType) initFreeType;
	decltype(&FT_New_Face) newFace;
	decltype(&FT_Done_Face) doneFace;
	decltype(&FT_Set_Char_Size) setCharSize;
	decltype(&FT_Load_Char) loadChar;
};

struct FontconfigCalls {
	decltype(&FcInitLoadConfigAndFonts) initLoadConfigAndFonts;
	decltype(&FcConfigCreate) configCreate;
	decltype(&FcConfigDestroy) configDestroy;
	decltype(&FcConfigParseAndLoad) configParseAndLoad;
	decltype(&FcConfigBuildFonts) configBuildFonts;
	decltype(&FcConfigSubstitute) configSubstitute;
	decltype(&FcDefaultSubstitute) defaultSubstitute;
	decltype(&FcPatternCreate) patternCreate;
	decltype(&FcPatternDestroy) patternDestroy;
	decltype(&FcPatternAddString) patternAddString;
	decltype(&FcPatternAddInteger) patternAddInteger;
	decltype(&FcPatternAddBool) patternAddBool;
	decltype(&FcPatternGetString) patternGetString;
	decltype(&FcPatternGetInteger) patternGetInteger;
	decltype(&FcPatternGetBool) patternGetBool;
	decltype(&FcPatternGetCharSet) patternGetCharSet;
	decltype(&FcCharSetHasChar) charSetHasChar;
	decltype(&FcFontSort) fontSort;
	decltype(&FcFontSetDestroy) fontSetDestroy;
};

// Null when the library cannot be opened or lacks one of the calls; the same answer every time.
const FreeTypeCalls* FreeType();
const FontconfigCalls* Fontconfig();

} // namespace BPrivate
