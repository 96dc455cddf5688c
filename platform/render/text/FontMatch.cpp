// The faces through fontconfig. Each call builds a configuration of its own and destroys it, so
// that a process holds none of fontconfig's caches once its face is chosen.
#include <FontMatch.h>

#include <memory>

#include "FontLibraries.h"

namespace BPrivate {

namespace {

struct ConfigDestroyer {
	void operator()(FcConfig* config) const { Fontconfig()->configDestroy(config); }
};
struct PatternDestroyer {
	void operator()(FcPattern* pattern) const { Fontconfig()->patternDestroy(pattern); }
};
struct FontSetDestroyer {
	void operator()(FcFontSet* set) const { Fontconfig()->fontSetDestroy(set); }
};

using Config = std::unique_ptr<FcConfig, ConfigDestroyer>;

Config LoadConfig(const FontconfigCalls& fc, const std::string& configFile)
{
	if (configFile.empty())
		return Config(fc.initLoadConfigAndFonts());
	Config config(fc.configCreate());
	if (config == nullptr ||
	    !fc.configParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue) ||
	    !fc.configBuildFonts(config.get()))
		return nullptr;
	return config;
}

bool Usable(const FontconfigCalls& fc, FcPattern* font)
{
	FcBool scalable = FcFalse;
	if (fc.patternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable)
		return false;
	// A face of symbols or of another script alone cannot stand in for the text's face.
	FcCharSet* characters = nullptr;
	if (fc.patternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch)
		return false;
	for (FcChar32 c = 0x20; c < 0x7f; c++) {
		if (!fc.charSetHasChar(characters, c))
			return false;
	}
	return true;
}

} // namespace

std::vector<FontFace> MatchTextFaces(const std::string& configFile)
{
	const FontconfigCalls* fontconfig = Fontconfig();
	if (fontconfig == nullptr)
		return {};
	const FontconfigCalls& fc = *fontconfig;
	Config config = LoadConfig(fc, configFile);
	if (config == nullptr)
		return {};
	std::unique_ptr<FcPattern, PatternDestroyer> pattern(fc.patternCreate());
	if (pattern == nullptr)
		return {};
	// The condensed face is the one in which the labels of a small window fit the widths their
	// programs give them at the plain font size.
	for (const char* family : {"DejaVu Sans Condensed", "DejaVu Sans", "sans-serif"})
		fc.patternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
	fc.patternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
	fc.patternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
	fc.patternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
	if (!fc.configSubstitute(config.get(), pattern.get(), FcMatchPattern))
		return {};
	fc.defaultSubstitute(pattern.get());
	FcResult result = FcResultNoMatch;
	std::unique_ptr<FcFontSet, FontSetDestroyer> sorted(
	        fc.fontSort(config.get(), pattern.get(), FcFalse, nullptr, &result));
	std::vector<FontFace> faces;
	if (sorted == nullptr)
		return faces;
	for (int i = 0; i < sorted->nfont; i++) {
		FcPattern* font = sorted->fonts[i];
		FcChar8* file = nullptr;
		int index = 0;
		if (!Usable(fc, font) || fc.patternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
			continue;
		if (fc.patternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
			index = 0;
		faces.push_back(FontFace{reinterpret_cast<const char*>(file), int32(index)});
	}
	return faces;
}

} // namespace BPrivate
