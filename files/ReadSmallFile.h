// Reading a small file whole, as the files that ReplaceFile keeps are read back: a symbolic link
// is followed as ReplaceFile follows it, and only a regular file, no larger than the caller allows,
// is read. Any thread; nothing is kept between calls.
#pragma once

#include <cstddef>
#include <string>

enum class ReadResult {
	Read,
	// Nothing stands at the path (or a part of its folder is missing).
	Missing,
	// Something stands there that could not be read, or is not a regular file, or is larger
	// than the limit.
	Failed,
};

// Reads the file at path, at most limit bytes, into *contents; on anything but Read, *contents is
// left as it was and why (when not null) receives the reason in a few words. A pipe or a device is
// never waited on.
ReadResult ReadSmallFile(const char* path, size_t limit, std::string* contents, std::string* why = nullptr);
