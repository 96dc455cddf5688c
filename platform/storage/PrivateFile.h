// Small files that belong to their owner alone, replaced whole: a reader finds the old contents
// or the new, never a mixture, and at no moment can anyone but the owner read what is written.
// Any thread; nothing is kept between calls.
#pragma once

#include <SupportDefs.h>

#include <string>

// Writes `contents` into a new file in the folder of `path`, made under a name that nothing else
// holds and readable and writable by its owner alone (mode 0600, whatever the umask), flushes it
// to the disk and renames it over `path`. A link at `path` is replaced, never followed. The folder
// must exist. On failure `path` keeps what it held and no new file is left behind.
// B_OK; B_BAD_VALUE for a null or empty path or one that ends in "/"; B_ENTRY_NOT_FOUND when the
// folder is missing; B_NOT_A_DIRECTORY when a part of the folder's path is no folder;
// B_IS_A_DIRECTORY when a folder stands at `path`; B_PERMISSION_DENIED when the folder may not be
// written; B_IO_ERROR when writing or flushing fails (a full disk); B_ERROR otherwise.
status_t replace_private_file(const char* path, const std::string& contents);

// Reads the whole file at `path`, at most `limit` bytes, into *contents. A link at `path` is not
// followed. B_OK; B_BAD_VALUE for a null or empty path or null `contents`; B_ENTRY_NOT_FOUND when
// nothing is there; B_NOT_ALLOWED for a link or anything but a regular file (B_IS_A_DIRECTORY
// for a folder); B_BAD_DATA when the file is larger than `limit`; B_PERMISSION_DENIED;
// B_IO_ERROR when reading fails. On failure *contents is left as it was.
status_t read_private_file(const char* path, std::string* contents, size_t limit);
