// Replacing a file atomically and privately: the new text goes to a temporary file beside the
// old one, which gets the old one's name only when the text is whole and synced, so that a reader
// sees the old file or the new one, never a part; and no file is ever open to more people than
// the chosen access allows, not even for a moment. Used by the INI engine's Store, by the
// settings, which hold credentials, and by the Deskbar host for the files it keeps.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Who may open the new file.
enum class FileAccess {
	// The permission bits of the file replaced; a new file gets what the umask leaves of 0666.
	// A symbolic link to a missing file makes that file; a device or a pipe takes the text in
	// place.
	AsBefore,
	// Its owner alone. A file already there loses every permission of group and others before
	// the new text is written, and the new file has what the owner kept of read and write; it
	// never gains one, so a file that its owner may not write is not written. A new file gets
	// 0600 whatever the umask. Only a regular file, or a symbolic link to an existing one, is
	// replaced; anything else is left as it is, never opened, and nothing is written.
	OwnerOnly,
};

// Writes the text that write puts on the stream it is handed (false when a step failed) in
// place of the file at path. Symbolic links are followed, so that a link stays a link and the
// file it names is replaced. The temporary is a file without a name where the file system has
// them, named only when whole; elsewhere it is named ".NAME.XXXXXXXX~" beside the file. Every
// replacement first removes such temporaries of the same file that earlier ones of this user
// left when they were killed. Where no temporary file can be made (a folder that takes no new
// entries), the file is rewritten in place. A folder, a loop of links and a file that cannot be
// opened for writing are not replaced.
//
// True when the text was written whole; otherwise the old file is left as it was, except after
// an in-place write, and why (when not null) receives the reason in a few words. The stream is
// only valid during write. Throws std::bad_alloc when memory runs out, before any file has been
// touched (the INI engine passes it on as IniFile::EInsufficientMemory). Replacements of one file may run at
// once in several threads and processes: the last to finish wins, and none takes another's temporary.
bool ReplaceFile(const char* path, FileAccess access, const std::function<bool(FILE*)>& write,
                 std::string* why = nullptr);
