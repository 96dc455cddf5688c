// What the desktop shows of the program behind a window or an icon: the names its WM_CLASS
// gives and the icons its _NET_WM_ICON carries, read from the program file's own resources (its
// name, its mini and large icons), so that task bars and trays name and picture the program and
// not the host it runs in. For any thread; each call reads the file again.
#pragma once

#include <string>
#include <vector>

namespace DeskbarHost {

struct ProgramFace {
	// The file's name as the instance, and the same capitalised as the class ("newsperch",
	// "Newsperch"), as a desktop entry of that name expects.
	std::string instance;
	std::string className;
	// For each icon, largest first: its width, its height, then its pixels as 0xAARRGGBB, rows
	// from the top. Empty when the file carries no icon.
	std::vector<long> icons;
};

// The face of the program file at `path`; for an empty path, or a file without a name, the
// Deskbar's ("deskbar", "Deskbar").
ProgramFace FaceOf(const std::string& path);

} // namespace DeskbarHost
