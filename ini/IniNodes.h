// What the engine's files share about node lists, beyond the public header.
#pragma once

#include "IniFile.h"

namespace IniNodes {

// Moves every node of from to the empty list to, leaving from empty.
void TakeNodes(NodeList& to, NodeList& from);

// For a look-up that may be followed by adding a node of the same name: list.FindNode(name),
// setting *hash to what Add then takes, so that the name is hashed once.
IniNode* FindNode(const NodeList& list, const char* name, uint32_t* hash);
// list.Add(node), where node's name hashes to hash (NodeIndex::Hash).
void Add(NodeList& list, IniNode* node, uint32_t hash);

} // namespace IniNodes
