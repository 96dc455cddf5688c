// What the engine's files share about node lists, beyond the public header.
#pragma once

#include "IniFile.h"

namespace IniNodes {

// Moves every node of from to the empty list to, leaving from empty.
void TakeNodes(NodeList& to, NodeList& from);

} // namespace IniNodes
