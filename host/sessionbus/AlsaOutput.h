// What the sounds need of alsa-lib, which libcanberra's ALSA driver plays through: its messages
// kept off standard error (it writes each step of an output that fails to open, eight lines for
// every sound on a machine without a card), and, when a sound fails, a look at its default output
// that names what is missing, so that the host can say it in one line of its own.
#pragma once

#include <string>

namespace DeskbarHost {

// Gives alsa-lib, for the whole process, an error handler that writes nothing. Any thread; once
// is enough, and more is harmless.
void SilenceAlsa();

// Opens ALSA's default output without waiting for it, and closes it again. What keeps it from
// playing: "no sound device", "no sound server" (the output is a server's, and the server does
// not answer), or ALSA's own words for another error; empty when the output opens, or is there
// and only busy. Any thread.
std::string MissingAlsaOutput();

// Lets go of what alsa-lib keeps between opens (its configuration and the plugins it loaded, a
// sound server's client library among them: more than a megabyte resident) while nothing plays.
// Only while no output of alsa-lib is open in the process; the next open reads them again.
void ReleaseAlsa();

} // namespace DeskbarHost
