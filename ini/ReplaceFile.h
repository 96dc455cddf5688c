// Replacing a file atomically and privately: the new text goes to a temporary file beside the
// old one, which is synced and renamed over it, so that a reader sees the old file or the new
// one, never a part; and neither file is ever open to more people than the chosen access allows,
// not even for a moment. Used by the INI engine's Store and by the settings, which hold
// credentials.
#pragma once

#include <cstdio>
#include <functional>

// Who may open the new file.
enum class FileAccess {
	// The permission bits of the file replaced; a new file gets what the umask leaves of 0666.
	// A symbolic link to a missing file makes that file; a device or a pipe takes the text in
	// place.
	AsBefore,
	// Its owner alone, with read and write (0600); a file already there is made so before the
	// new text is written. Only a regular file, or a symbolic link to an existing one, is
	// replaced; anything else is left as it is and nothing is written.
	OwnerOnly,
};

// Writes the text that write puts on the stream it is handed (false when a step failed) in
// place of the file at path. Symbolic links are followed, so that a link stays a link and the
// file it names is replaced. Where no temporary file can be made beside it (a folder that takes
// no new entries), the file is rewritten in place. A folder, a loop of links and a file that
// cannot be opened for writing are not replaced.
//
// True when the text was written whole; otherwise the old file is left as it was, except after
// an in-place write. The stream is only valid during write. Throws IniFile::EInsufficientMemory
// when memory runs out, before any file has been touched.
bool ReplaceFile(const char* path, FileAccess access, const std::function<bool(FILE*)>& write);
