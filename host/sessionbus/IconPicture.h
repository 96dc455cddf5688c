// The pictures of a tray item as the desktop wants them: the tray window's pixels under the item
// as ARGB32 in network byte order (the bytes alpha, red, green, blue of each pixel, rows from the
// top), which is what StatusNotifierItem pixmaps are, the same picture at each size that panels
// draw, and RGBA for a notification's image.
#pragma once

#include <InterfaceHost.h>
#include <Rect.h>

#include <string>
#include <vector>

namespace DeskbarHost {

struct IconPicture {
	int32 width = 0;
	int32 height = 0;
	// 4 * width * height bytes, ARGB32 in network byte order.
	std::vector<uint8> argb;

	bool operator==(const IconPicture& other) const = default;
	bool Empty() const { return argb.empty(); }
};

// The pixels of `frame` (window coordinates, inclusive edges). A pixel with alpha 0 (the tray's
// background in desktop mode, or outside the window) is all zero, so that the panel's colour
// shows there.
IconPicture CropPicture(const InterfaceHost::Pixels& pixels, BRect frame);

// Each pixel repeated `factor` times across and down.
IconPicture Enlarge(const IconPicture& picture, int32 factor);

// The picture unscaled in the middle of a transparent `size` by `size` field (rounded up and to
// the left where it cannot be exact); empty when it does not fit.
IconPicture Centred(const IconPicture& picture, int32 size);

// The sizes at which panels draw an item: 16 in most, 22 in xfce, LXQt and Plasma, 24 in waybar,
// 32 and 48 on large or scaled panels. A panel scales the pixmap nearest its size, which smears a
// 16 px picture at 22 or 24 into colours it never had.
constexpr int32 kPanelSizes[] = {16, 22, 24, 32, 48};

// A square picture at each of kPanelSizes: enlarged by whole pixels where the size is a whole
// multiple of the picture's, else the picture itself centred on a transparent field, so that no
// panel has to scale it by a fraction. Empty for an empty picture.
std::vector<IconPicture> AtPanelSizes(const IconPicture& picture);

// The picture a 16 by 16 mini icon in the system colour map gives when it is drawn with alpha
// blending over a transparent background; empty when `path` has no mini icon.
IconPicture MiniIconPicture(const std::string& path);

// The picture drawn over itself in the inverting mode, as the blink does: every pixel that is not
// transparent has its colour inverted and keeps its alpha.
IconPicture Inverted(const IconPicture& picture);

// The same pixels as R, G, B, A bytes (a notification's "image-data").
std::vector<uint8> RgbaBytes(const IconPicture& picture);

// The name of a picture as an icon of a theme: the same for the same pixels, another for others
// (panels keep an icon they found by its name), "newsperch-" and 16 hexadecimal digits.
std::string IconName(const IconPicture& picture);

// Writes the picture as the icon `name` at each of kPanelSizes into `folder` laid out as the
// hicolor theme's folders are (<folder>/hicolor/22x22/apps/<name>.png, with the theme's
// index.theme), so that a panel that looks names up in a theme path finds the size it draws at
// and scales nothing. A file that is there already is kept; each new one appears whole. False
// when a file could not be written.
bool WriteThemeIcon(const std::string& folder, const std::string& name, const IconPicture& picture);

// Removes every icon in a folder that WriteThemeIcon wrote to whose name is not in `keep`.
void RemoveThemeIconsBut(const std::string& folder, const std::vector<std::string>& keep);

} // namespace DeskbarHost
