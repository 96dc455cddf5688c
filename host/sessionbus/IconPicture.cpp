/*
 * Turns tray window pixels and mini icons into ARGB pictures, derives other forms of them and
 * keeps them as PNG files in an icon theme folder. Cropping, icon loading, enlarging and centring
 * fill a buffer that starts all zero, so what they leave out stays transparent. WriteThemeIcon
 * sees to the theme's index first, then takes the picture through AtPanelSizes and RgbaBytes to
 * the files. The sizes made, the index and the clean-up all follow kPanelSizes.
 */
#include "IconPicture.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Node.h>
#include <NodeInfo.h>

#include <PngFile.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace DeskbarHost {

namespace {

// Does not check x and y: the caller keeps them inside the picture. In a picture 16 wide, pixel
// (3, 2) starts at byte (2 * 16 + 3) * 4 = 140.
void Put(IconPicture* picture, int32 x, int32 y, rgb_color color)
{
	uint8* p = picture->argb.data() + (size_t(y) * size_t(picture->width) + size_t(x)) * 4;
	// The colour under alpha 0 is dropped, so that pictures that look the same also compare equal
	// and get the same name.
	if (color.alpha == 0)
		return; // left all zero
	p[0] = color.alpha;
	p[1] = color.red;
	p[2] = color.green;
	p[3] = color.blue;
}

IconPicture Blank(int32 width, int32 height)
{
	IconPicture picture;
	picture.width = width;
	picture.height = height;
	picture.argb.assign(size_t(width) * size_t(height) * 4, 0);
	return picture;
}

} // namespace

IconPicture CropPicture(const InterfaceHost::Pixels& pixels, BRect frame)
{
	IconPicture picture = Blank(frame.IntegerWidth(), frame.IntegerHeight());
	// The picture counts from 0, the frame from the window's corner: with a frame at left 32,
	// picture column 0 reads window column 32.
	int32 left = int32(frame.left);
	int32 top = int32(frame.top);
	for (int32 y = 0; y < picture.height; y++) {
		for (int32 x = 0; x < picture.width; x++)
			Put(&picture, x, y, pixels.At(left + x, top + y));
	}
	return picture;
}

IconPicture Enlarge(const IconPicture& picture, int32 factor)
{
	IconPicture large = Blank(picture.width * factor, picture.height * factor);
	for (int32 y = 0; y < large.height; y++) {
		// The integer division repeats the source: with factor 3, rows 0 to 2 come from source row
		// 0 and rows 3 to 5 from row 1; columns likewise.
		const uint8* row = picture.argb.data() + size_t(y / factor) * size_t(picture.width) * 4;
		uint8* out = large.argb.data() + size_t(y) * size_t(large.width) * 4;
		for (int32 x = 0; x < large.width; x++) {
			const uint8* source = row + size_t(x / factor) * 4;
			std::copy(source, source + 4, out + size_t(x) * 4);
		}
	}
	return large;
}

IconPicture Centred(const IconPicture& picture, int32 size)
{
	if (picture.width > size || picture.height > size)
		return IconPicture();
	IconPicture field = Blank(size, size);
	// An odd remainder goes to the right and the bottom: 16 in 22 leaves 3 on both sides, 15 in 22
	// leaves 3 and 4.
	int32 left = (size - picture.width) / 2;
	int32 top = (size - picture.height) / 2;
	for (int32 y = 0; y < picture.height; y++) {
		const uint8* row = picture.argb.data() + size_t(y) * size_t(picture.width) * 4;
		std::copy(row, row + size_t(picture.width) * 4,
		          field.argb.data() + (size_t(top + y) * size_t(size) + size_t(left)) * 4);
	}
	return field;
}

std::vector<IconPicture> AtPanelSizes(const IconPicture& picture)
{
	std::vector<IconPicture> sizes;
	// This also keeps a width of 0 out of the remainder below.
	if (picture.Empty())
		return sizes;
	for (int32 size : kPanelSizes) {
		// A 16 px square is enlarged by 1, 2 and 3 for 16, 32 and 48, and centred in 22 and 24. A
		// 20 px one does not fit into 16, so that size is left out.
		IconPicture sized = size % picture.width == 0 && picture.width == picture.height
		                            ? Enlarge(picture, size / picture.width)
		                            : Centred(picture, size);
		if (!sized.Empty())
			sizes.push_back(std::move(sized));
	}
	return sizes;
}

IconPicture MiniIconPicture(const std::string& path)
{
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	BNode node(path.c_str());
	BNodeInfo info(&node);
	if (info.GetIcon(&icon, B_MINI_ICON) != B_OK)
		return IconPicture();
	IconPicture picture = Blank(16, 16);
	const uint8* bits = static_cast<const uint8*>(icon.Bits());
	const color_map* colours = system_colors();
	for (int32 y = 0; y < 16; y++) {
		for (int32 x = 0; x < 16; x++) {
			// A bitmap's rows may be padded, so the step is BytesPerRow and not 16.
			uint8 index = bits[y * icon.BytesPerRow() + x];
			if (index != B_TRANSPARENT_MAGIC_CMAP8)
				Put(&picture, x, y, colours->color_list[index]);
		}
	}
	return picture;
}

IconPicture Inverted(const IconPicture& picture)
{
	IconPicture inverted = picture;
	for (size_t i = 0; i + 3 < inverted.argb.size(); i += 4) {
		// Inverting these zeros would give a transparent pixel a colour, and the picture another
		// name.
		if (inverted.argb[i] == 0)
			continue;
		for (size_t channel = 1; channel < 4; channel++)
			inverted.argb[i + channel] = uint8(255 - inverted.argb[i + channel]);
	}
	return inverted;
}

std::vector<uint8> RgbaBytes(const IconPicture& picture)
{
	std::vector<uint8> rgba(picture.argb.size());
	for (size_t i = 0; i + 3 < picture.argb.size(); i += 4) {
		rgba[i] = picture.argb[i + 1];
		rgba[i + 1] = picture.argb[i + 2];
		rgba[i + 2] = picture.argb[i + 3];
		rgba[i + 3] = picture.argb[i];
	}
	return rgba;
}

std::string IconName(const IconPicture& picture)
{
	// FNV-1a over the size and the pixels: a name, not a secret.
	uint64 hash = 14695981039346656037ull;
	auto mix = [&](uint8 byte) { hash = (hash ^ byte) * 1099511628211ull; };
	// The size goes in first: without it, a 16 by 4 and an 8 by 8 picture with the same bytes
	// would share a name.
	for (int32 value : {picture.width, picture.height}) {
		for (int shift = 0; shift < 32; shift += 8)
			mix(uint8(uint32(value) >> shift));
	}
	for (uint8 byte : picture.argb)
		mix(byte);
	char digits[17];
	std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(hash));
	return std::string("newsperch-") + digits;
}

namespace {

std::string SizeFolder(const std::string& folder, int32 size)
{
	std::string side = std::to_string(size);
	return folder + "/hicolor/" + side + "x" + side + "/apps";
}

// The theme's description of its folders. A panel that searches the item's folder alone (waybar)
// finds the hicolor theme's own description nowhere else; one that searches it before the
// system's folders takes this one for the icons of this folder.
std::string ThemeIndex()
{
	std::string folders;
	std::string sections;
	for (int32 size : kPanelSizes) {
		std::string side = std::to_string(size);
		std::string folder = side + "x" + side + "/apps";
		folders += (folders.empty() ? "" : ",") + folder;
		sections += "\n[" + folder + "]\nSize=" + side + "\nContext=Applications\nType=Fixed\n";
	}
	return "[Icon Theme]\nName=Hicolor\nComment=Newsperch's tray icons\nDirectories=" + folders + "\n" +
	       sections;
}

bool WriteThemeIndex(const std::string& folder)
{
	std::string path = folder + "/hicolor/index.theme";
	std::error_code error;
	if (std::filesystem::exists(path, error))
		return true;
	std::filesystem::create_directories(folder + "/hicolor", error);
	std::string text = ThemeIndex();
	FILE* file = error ? nullptr : std::fopen(path.c_str(), "w");
	if (file == nullptr)
		return false;
	bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
	// Closing writes out what is still buffered, so its result counts too. It stands first so that
	// the file is closed even after a short write.
	return std::fclose(file) == 0 && written;
}

} // namespace

bool WriteThemeIcon(const std::string& folder, const std::string& name, const IconPicture& picture)
{
	if (!WriteThemeIndex(folder))
		return false;
	for (const IconPicture& sized : AtPanelSizes(picture)) {
		std::string place = SizeFolder(folder, sized.width);
		std::string path = place + "/" + name + ".png";
		std::error_code error;
		// The name says the pixels: a file that is there already holds them.
		if (std::filesystem::exists(path, error))
			continue;
		std::filesystem::create_directories(place, error);
		// Under its name only once it is whole, as a panel may read it at any moment.
		std::string partial = path + ".partial";
		if (error || !WritePng(partial, sized.width, sized.height, RgbaBytes(sized)))
			return false;
		// When a later size fails, those already renamed stay, and the next call skips them.
		std::filesystem::rename(partial, path, error);
		if (error)
			return false;
	}
	return true;
}

void RemoveThemeIconsBut(const std::string& folder, const std::vector<std::string>& keep)
{
	for (int32 size : kPanelSizes) {
		std::error_code error;
		for (const auto& entry : std::filesystem::directory_iterator(SizeFolder(folder, size), error)) {
			// The stem drops only the last extension: a left-over a.png.partial gives a.png, which
			// does not match a kept name a, so it is removed too.
			std::string stem = entry.path().stem().string();
			if (std::find(keep.begin(), keep.end(), stem) == keep.end())
				std::filesystem::remove(entry.path(), error);
		}
	}
}

} // namespace DeskbarHost
