/*
 * Does the geometry of rectangles, compares and crops pictures held in memory, and converts them
 * from PPM and to PNG. A picture's area is in screen coordinates while At() counts from the
 * picture's own top left corner, so Crop() and Difference() shift between the two by the area's x
 * and y.
 */
#include "Picture.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "PngFile.h"

namespace acceptance {

bool Rect::Contains(const Rect& other) const
{
	// Shared edges count as inside, so a rectangle contains itself.
	return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
	       other.y + other.height <= y + height;
}

bool Rect::Overlaps(const Rect& other) const
{
	// The comparisons are strict: a rectangle at x 0 that is 10 wide does not overlap one that
	// starts at x 10.
	return other.x < x + width && x < other.x + other.width && other.y < y + height &&
	       y < other.y + other.height;
}

std::ostream& operator<<(std::ostream& stream, const Rect& rect)
{
	return stream << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y;
}

Picture Picture::Crop(const Rect& rect) const
{
	Picture part;
	int left = std::max(rect.x, area.x), top = std::max(rect.y, area.y);
	int right = std::min(rect.x + rect.width, area.x + area.width);
	int bottom = std::min(rect.y + rect.height, area.y + area.height);
	// Without a common part the result keeps its default area, for which Empty() is true, and has
	// no pixels.
	if (right <= left || bottom <= top)
		return part;
	part.area = {left, top, right - left, bottom - top};
	part.pixels.reserve(size_t(part.area.width) * size_t(part.area.height));
	for (int y = top; y < bottom; y++) {
		for (int x = left; x < right; x++)
			part.pixels.push_back(At(x - area.x, y - area.y));
	}
	return part;
}

size_t Picture::Colours() const
{
	return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

double Picture::Share(uint32_t colour) const
{
	if (pixels.empty())
		return 0;
	return double(std::count(pixels.begin(), pixels.end(), colour)) / double(pixels.size());
}

std::optional<Rect> Difference(const Picture& before, const Picture& after)
{
	if (before.area != after.area || before.pixels.size() != after.pixels.size())
		return std::nullopt;
	// The bounds start inside out, so the first differing pixel sets all four; right stays -1 when
	// no pixel differs.
	int left = before.area.width, top = before.area.height, right = -1, bottom = -1;
	for (int y = 0; y < before.area.height; y++) {
		for (int x = 0; x < before.area.width; x++) {
			if (before.At(x, y) == after.At(x, y))
				continue;
			left = std::min(left, x);
			right = std::max(right, x);
			top = std::min(top, y);
			bottom = std::max(bottom, y);
		}
	}
	if (right < 0)
		return std::nullopt;
	// Both ends are inclusive, hence the +1: differences in columns 3 to 5 give a width of 3.
	return Rect{before.area.x + left, before.area.y + top, right - left + 1, bottom - top + 1};
}

std::optional<Picture> ReadPpm(const std::string& bytes)
{
	// "P6", blanks, width, height, maximum, one blank, then the pixels.
	size_t at = 0;
	auto number = [&]() -> std::optional<long> {
		while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
			at++;
		size_t start = at;
		while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
			at++;
		if (start == at)
			return std::nullopt;
		return std::strtol(bytes.substr(start, at - start).c_str(), nullptr, 10);
	};
	if (bytes.rfind("P6", 0) != 0)
		return std::nullopt;
	at = 2;
	// The declarators are evaluated left to right, and each call moves `at` on, so the three
	// values come in the header's order.
	std::optional<long> width = number(), height = number(), maximum = number();
	if (!width || !height || !maximum || *maximum != 255 || at >= bytes.size())
		return std::nullopt;
	// Skips exactly one blank: the first pixel bytes may themselves have the value of a blank.
	at++;
	size_t count = size_t(*width) * size_t(*height);
	if (bytes.size() - at < count * 3)
		return std::nullopt;
	Picture picture;
	picture.area = {0, 0, int(*width), int(*height)};
	picture.pixels.resize(count);
	for (size_t i = 0; i < count; i++) {
		const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + i * 3);
		picture.pixels[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
	}
	return picture;
}

bool Keep(const std::string& name, const Picture& picture, int scale)
{
	const char* folder = std::getenv("NEWSPERCH_SCREENSHOTS");
	// Having nowhere to save, or nothing to save, counts as success.
	if (folder == nullptr || *folder == '\0' || picture.area.Empty())
		return true;
	int width = picture.area.width * scale, height = picture.area.height * scale;
	std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			// Integer division repeats each pixel: at scale 8, columns 0 to 7 all read the
			// picture's column 0.
			uint32_t pixel = picture.At(x / scale, y / scale);
			uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
			p[0] = uint8_t(pixel >> 16);
			p[1] = uint8_t(pixel >> 8);
			p[2] = uint8_t(pixel);
			p[3] = 255;
		}
	}
	std::string file = name;
	// A slash left in the name would point into a subfolder.
	std::replace(file.begin(), file.end(), '/', '-');
	return WritePng(std::string(folder) + "/" + file + ".png", width, height, rgba);
}

} // namespace acceptance
