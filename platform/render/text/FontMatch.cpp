// The faces through fontconfig. Each call builds a configuration of its own and destroys it, so
// that a process holds none of fontconfig's caches once its face is chosen.
#include <FontMatch.h>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace BPrivate {

namespace {

struct ConfigDestroyer {
	void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDestroyer {
	void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDestroyer {
	void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

using Config = std::unique_ptr<FcConfig, ConfigDestroyer>;

Config LoadConfig(const std::string& configFile)
{
	if (configFile.empty())
		return Config(FcInitLoadConfigAndFonts());
	Config config(FcConfigCreate());
	if (config == nullptr ||
	    !FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue) ||
	    !FcConfigBuildFonts(config.get()))
		return nullptr;
	return config;
}

bool Usable(FcPattern* font)
{
	FcBool scalable = FcFalse;
	if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable)
		return false;
	// A face of symbols or of another script alone cannot stand in for the text's face.
	FcCharSet* characters = nullptr;
	if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch)
		return false;
	for (FcChar32 c = 0x20; c < 0x7f; c++) {
		if (!FcCharSetHasChar(characters, c))
			return false;
	}
	return true;
}

} // namespace

std::vector<FontFace> MatchTextFaces(const std::string& configFile)
{
	Config config = LoadConfig(configFile);
	if (config == nullptr)
		return {};
	std::unique_ptr<FcPattern, PatternDestroyer> pattern(FcPatternCreate());
	if (pattern == nullptr)
		return {};
	// The condensed face is the one in which the labels of a small window fit the widths their
	// programs give them at the plain font size.
	for (const char* family : {"DejaVu Sans Condensed", "DejaVu Sans", "sans-serif"})
		FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
	FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
	FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
	FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
	if (!FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern))
		return {};
	FcDefaultSubstitute(pattern.get());
	FcResult result = FcResultNoMatch;
	std::unique_ptr<FcFontSet, FontSetDestroyer> sorted(
	        FcFontSort(config.get(), pattern.get(), FcFalse, nullptr, &result));
	std::vector<FontFace> faces;
	if (sorted == nullptr)
		return faces;
	for (int i = 0; i < sorted->nfont; i++) {
		FcPattern* font = sorted->fonts[i];
		FcChar8* file = nullptr;
		int index = 0;
		if (!Usable(font) || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
			continue;
		if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
			index = 0;
		faces.push_back(FontFace{reinterpret_cast<const char*>(file), int32(index)});
	}
	return faces;
}

} // namespace BPrivate
