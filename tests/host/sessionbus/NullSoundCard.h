// An ALSA configuration (for ALSA_CONFIG_PATH) whose default sound card is the null device: what
// is played goes nowhere, on a machine with no sound card as on one with a person at it.
#pragma once

namespace desktop_test {

constexpr char kNullSoundCard[] = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";

} // namespace desktop_test
