// How long the acceptance tests wait for the real programs. Generous on purpose: a deadline costs
// time only when something has already gone wrong, and a shared machine of two cores runs these
// programs many times slower than a desk does.
#pragma once

#include <chrono>

namespace acceptance {

// A server, a window manager, a panel or the host to be up.
inline constexpr std::chrono::seconds kStartDeadline{30};
// A program to answer what a person did: a menu to open, a window or a line to come, a picture
// to settle.
inline constexpr std::chrono::seconds kAnswerDeadline{20};
// A whole desktop session (Plasma, GNOME Shell) to be up: it starts many programs and services,
// seconds on a quiet machine and minutes on a loaded one.
inline constexpr std::chrono::seconds kSessionStartDeadline{180};

} // namespace acceptance
