// The program's four settings, read and written afresh from the settings file on every call.
// Nothing is cached; both calls may run on any thread.
#pragma once

#include <String.h>
#include <SupportDefs.h>

// Fills each place that is not null with its stored value, or its default when none is stored:
// proxy server "" (no proxy), credentials "" (none), port 80, poll interval 600. A stored number
// is handed out as the unsigned pattern of the signed value read.
void LoadSettings(BString* proxyServer, BString* proxyAuth, uint32* proxyPort, uint32* pollInterval);

// Stores the two texts whatever they hold, and each number only when it lies in 1 to 65535;
// the rest of the settings file is kept. Failures are silent.
void SaveSettings(const char* proxyServer, const char* proxyAuth, uint32 proxyPort, uint32 pollInterval);
