// The program's four settings, read and written afresh from the settings file on every call.
// Nothing is cached; both calls may run on any thread. Only a regular file is read or written.
// A file that cannot be read or written is said on standard error, in a line when the trouble
// starts and one when it ends, not at every call.
#pragma once

#include <String.h>
#include <SupportDefs.h>

// Fills each place that is not null with its stored value, or its default when none is stored:
// proxy server "" (no proxy), credentials "" (none), port 80, poll interval 600. A stored number
// is handed out as the unsigned pattern of the signed value read. A file that cannot be read, or
// anything but a regular file at its place, gives the defaults.
void LoadSettings(BString* proxyServer, BString* proxyAuth, uint32* proxyPort, uint32* pollInterval);

// Stores the two texts whatever they hold, and each number only when it lies in 1 to 65535;
// the rest of the settings file is kept. The file is left readable and writable by its owner
// alone, never gaining a permission: one that its owner may not write is not written. The caller
// learns of no failure.
void SaveSettings(const char* proxyServer, const char* proxyAuth, uint32 proxyPort, uint32 pollInterval);
