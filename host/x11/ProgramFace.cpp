/*
 * Builds the names and icons by which a desktop recognises a program, starting from its file path.
 * FaceOf takes the names from the path's text alone and then lets AddIcon append what the file's
 * node info holds, so a file that cannot be read still gets its names.
 */
#include "ProgramFace.h"

#include <Bitmap.h>
#include <Node.h>
#include <NodeInfo.h>

#include <cctype>

namespace DeskbarHost {

namespace {

void AddIcon(const BNodeInfo& info, icon_size size, std::vector<long>* icons)
{
	int32 side = size == B_LARGE_ICON ? 32 : 16;
	BBitmap bitmap(BRect(0, 0, float(side - 1), float(side - 1)), B_CMAP8);
	// A size the file lacks adds nothing, not even its width and height; a large icon adds 2 + 32
	// * 32 = 1026 values.
	if (info.GetIcon(&bitmap, size) != B_OK)
		return;
	icons->push_back(side);
	icons->push_back(side);
	for (int32 y = 0; y < side; y++) {
		for (int32 x = 0; x < side; x++) {
			rgb_color c = bitmap.ColorAt(x, y);
			// The transparent index keeps a colour of its own; a desktop must not see it.
			unsigned long pixel = c.alpha == 0
			                              ? 0
			                              : (unsigned long)(c.alpha) << 24 | (unsigned long)(c.red) << 16 |
			                                        (unsigned long)(c.green) << 8 | c.blue;
			icons->push_back(long(pixel));
		}
	}
}

} // namespace

ProgramFace FaceOf(const std::string& path)
{
	ProgramFace face;
	size_t slash = path.rfind('/');
	face.instance = slash == std::string::npos ? path : path.substr(slash + 1);
	// A path ending in a slash leaves no name, and the capitalisation below needs a first
	// character.
	if (face.instance.empty())
		face.instance = "deskbar";
	face.className = face.instance;
	face.className[0] = char(std::toupper(static_cast<unsigned char>(face.className[0])));
	if (path.empty())
		return face;
	BNode node(path.c_str());
	BNodeInfo info(&node);
	if (info.InitCheck() != B_OK)
		return face;
	AddIcon(info, B_LARGE_ICON, &face.icons);
	AddIcon(info, B_MINI_ICON, &face.icons);
	return face;
}

} // namespace DeskbarHost
