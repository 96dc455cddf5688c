// Runs one sequence of the engine's public calls twice: on the engine, whose long lists are
// searched through their index, and on a plain model of the same tree whose lists are vectors
// searched from their start. After every call the two trees must be equal, every list's
// links and count true, and every look-up must give the node that a walk from the list's head
// gives and that the model gives. The calls include those that change nodes and lists behind
// the index: renames, node assignment, Remove, unlinking and relinking by hand, moving nodes and
// child lists between lists, clearing, cloning, copying and loading.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The next choice, below bound (which is at least 1).
using Chooser = std::function<uint32_t(uint32_t bound)>;

// Runs at most steps calls, each picked by choose, ending early once more() is false. Empty when
// the engine and the model agreed throughout; otherwise the last calls made, the last one being
// where they first differed, and how.
std::string RunAgainstModel(const Chooser& choose, const std::function<bool()>& more, int steps);
