// Where the user's own folders lie. On this system the settings folder follows the desktop's
// configuration convention: $XDG_CONFIG_HOME when it holds an absolute path, else ".config" in the
// user's home ($HOME when it holds an absolute path, else the home of the password database).
#pragma once

#include <SupportDefs.h>

enum directory_which {
	B_USER_DIRECTORY,
	B_USER_SETTINGS_DIRECTORY,
};

// Writes the folder's path, NUL-terminated and without a trailing "/", into the caller's `path`
// of `length` bytes. With `create` the folder and any missing folder above it are made (mode
// 0700); without it the folder need not exist. B_OK; B_BAD_VALUE for an unknown `which`, a null
// `path` or a `path` too short for the text (then nothing is written); B_ENTRY_NOT_FOUND when no
// home can be found; B_NOT_A_DIRECTORY or another error when `create` cannot make the folder.
status_t find_directory(directory_which which, char* path, int32 length, bool create = false);
