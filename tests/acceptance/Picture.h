// Pixels as a person sees them: a rectangle of a screen read back (from the X server, or from a
// compositor's screenshot), and what tests ask of it: colours, where two looks differ. Pictures
// are plain values. With NEWSPERCH_SCREENSHOTS naming a folder, Keep() saves one there as PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace acceptance {

struct Rect {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;

	int CenterX() const { return x + width / 2; }
	int CenterY() const { return y + height / 2; }
	bool Empty() const { return width <= 0 || height <= 0; }
	bool Contains(const Rect& other) const;
	bool Overlaps(const Rect& other) const;
	bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const Rect& rect);

struct Picture {
	// Where it was taken, in screen coordinates.
	Rect area;
	// 0xRRGGBB, row by row from the top.
	std::vector<uint32_t> pixels;

	uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(area.width) + size_t(x)]; }
	// The part at `rect` (screen coordinates), clipped to this picture.
	Picture Crop(const Rect& rect) const;
	// The number of distinct colours.
	size_t Colours() const;
	// The share of pixels (0 to 1) that have this colour.
	double Share(uint32_t colour) const;
	bool operator==(const Picture&) const = default;
};

// The smallest rectangle (screen coordinates) that holds every pixel in which two pictures of the
// same area differ; nullopt when they are the same or not of one area.
std::optional<Rect> Difference(const Picture& before, const Picture& after);

// Reads a binary PPM (P6, 8 bits), as grim writes it; nullopt when it is not one.
std::optional<Picture> ReadPpm(const std::string& bytes);

// Saves the picture, each pixel a `scale` by `scale` square, as NAME.png in the folder that
// NEWSPERCH_SCREENSHOTS names; nothing without the variable. False only when saving failed.
bool Keep(const std::string& name, const Picture& picture, int scale = 1);

} // namespace acceptance
