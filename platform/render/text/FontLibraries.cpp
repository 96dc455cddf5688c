/*
 * Opens FreeType and fontconfig at run time and hands out tables of their functions. Each accessor
 * fills a static table through a Library: the constructor opens the file, Bind looks up one name
 * per field, and Keep, which has to come last, decides between the table and null. The language
 * runs the initialiser of a function's static once even when threads race to it, so later calls
 * just return the stored answer, a failure included.
 */
#include "FontLibraries.h"

#include <dlfcn.h>

namespace BPrivate {

namespace {

// The sonames of the ABIs that the headers describe, stable since FreeType 2.0 and fontconfig 2.0.
constexpr const char kFreeTypeLibrary[] = "libfreetype.so.6";
constexpr const char kFontconfigLibrary[] = "libfontconfig.so.1";

// There is no destructor: a handle that Keep accepts stays open after this object goes out of
// scope, and the pointers in the table depend on that.
class Library {
public:
	// RTLD_NOW resolves the library's symbols here, so an unresolved one shows as a null handle
	// and not in the middle of a later call.
	explicit Library(const char* soname) : fHandle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

	template <typename Function> void Bind(Function* call, const char* name)
	{
		void* found = fHandle != nullptr ? dlsym(fHandle, name) : nullptr;
		*call = reinterpret_cast<Function>(found);
		// One miss, or a null handle, marks the whole set incomplete; a later success cannot undo
		// it.
		fComplete = fComplete && found != nullptr;
	}

	// Whether every call was found; the library is then never closed. An incomplete one is
	// closed at once.
	bool Keep()
	{
		if (fHandle != nullptr && fComplete)
			return true;
		if (fHandle != nullptr)
			dlclose(fHandle);
		return false;
	}

private:
	void* fHandle;
	bool fComplete = true;
};

} // namespace

const FreeTypeCalls* FreeType()
{
	static const FreeTypeCalls* calls = [] {
		static FreeTypeCalls found;
		Library library(kFreeTypeLibrary);
		library.Bind(&found.initFreeType, "FT_Init_FreeType");
		library.Bind(&found.newFace, "FT_New_Face");
		library.Bind(&found.doneFace, "FT_Done_Face");
		library.Bind(&found.setCharSize, "FT_Set_Char_Size");
		library.Bind(&found.loadChar, "FT_Load_Char");
		// After a refusal the table may hold addresses from the library just closed, so callers
		// get null instead of it.
		return library.Keep() ? &found : nullptr;
	}();
	return calls;
}

const FontconfigCalls* Fontconfig()
{
	static const FontconfigCalls* calls = [] {
		static FontconfigCalls found;
		Library library(kFontconfigLibrary);
		library.Bind(&found.initLoadConfigAndFonts, "FcInitLoadConfigAndFonts");
		library.Bind(&found.configCreate, "FcConfigCreate");
		library.Bind(&found.configDestroy, "FcConfigDestroy");
		library.Bind(&found.configParseAndLoad, "FcConfigParseAndLoad");
		library.Bind(&found.configBuildFonts, "FcConfigBuildFonts");
		library.Bind(&found.configSubstitute, "FcConfigSubstitute");
		library.Bind(&found.defaultSubstitute, "FcDefaultSubstitute");
		library.Bind(&found.patternCreate, "FcPatternCreate");
		library.Bind(&found.patternDestroy, "FcPatternDestroy");
		library.Bind(&found.patternAddString, "FcPatternAddString");
		library.Bind(&found.patternAddInteger, "FcPatternAddInteger");
		library.Bind(&found.patternAddBool, "FcPatternAddBool");
		library.Bind(&found.patternGetString, "FcPatternGetString");
		library.Bind(&found.patternGetInteger, "FcPatternGetInteger");
		library.Bind(&found.patternGetBool, "FcPatternGetBool");
		library.Bind(&found.patternGetCharSet, "FcPatternGetCharSet");
		library.Bind(&found.charSetHasChar, "FcCharSetHasChar");
		library.Bind(&found.fontSort, "FcFontSort");
		library.Bind(&found.fontSetDestroy, "FcFontSetDestroy");
		return library.Keep() ? &found : nullptr;
	}();
	return calls;
}

} // namespace BPrivate
