// Writes a program file's icons as PNG files for the desktop's icon theme, so that the pictures
// have one source, the program's own resources: the mini icon as FOLDER/16x16/apps/NAME.png and
// the large icon as FOLDER/32x32/apps/NAME.png, each pixel the colour that the system colour map
// gives its index (the transparent index fully transparent).
//
//   themeicons PROGRAM NAME FOLDER
//
// Exits with 0 when both files are written, 1 when the program file lacks an icon or a file
// cannot be written, 2 for wrong arguments.
#include <AppResources.h>
#include <GraphicsDefs.h>
#include <Resources.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "PngFile.h"

namespace {

struct ThemeIcon {
	type_code type;
	const char* resource;
	int edge;
};

constexpr ThemeIcon kIcons[] = {
        {B_MINI_ICON_TYPE, B_MINI_ICON_RESOURCE, 16},
        {B_LARGE_ICON_TYPE, B_LARGE_ICON_RESOURCE, 32},
};

bool WriteIcon(const BResources& resources, const ThemeIcon& icon, const std::filesystem::path& folder,
               const std::string& name)
{
	size_t length = 0;
	const uint8* indices =
	        static_cast<const uint8*>(resources.LoadResource(icon.type, icon.resource, &length));
	if (indices == nullptr || length != size_t(icon.edge * icon.edge)) {
		std::fprintf(stderr, "themeicons: no %d by %d icon \"%s\"\n", icon.edge, icon.edge, icon.resource);
		return false;
	}
	const color_map* colours = system_colors();
	std::vector<uint8_t> rgba;
	for (size_t i = 0; i < length; i++) {
		rgb_color colour = colours->color_list[indices[i]];
		rgba.insert(rgba.end(), {colour.red, colour.green, colour.blue, colour.alpha});
	}
	std::string size = std::to_string(icon.edge) + "x" + std::to_string(icon.edge);
	std::filesystem::path apps = folder / size / "apps";
	std::error_code error;
	std::filesystem::create_directories(apps, error);
	std::string path = (apps / (name + ".png")).string();
	if (error || !WritePng(path, icon.edge, icon.edge, rgba)) {
		std::fprintf(stderr, "themeicons: cannot write %s\n", path.c_str());
		return false;
	}
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 4) {
		std::fprintf(stderr, "usage: themeicons PROGRAM NAME FOLDER\n");
		return 2;
	}
	BResources resources;
	if (resources.SetTo(argv[1]) != B_OK) {
		std::fprintf(stderr, "themeicons: cannot read the resources of %s\n", argv[1]);
		return 1;
	}
	bool written = true;
	for (const ThemeIcon& icon : kIcons)
		written = WriteIcon(resources, icon, argv[3], argv[2]) && written;
	return written ? 0 : 1;
}
