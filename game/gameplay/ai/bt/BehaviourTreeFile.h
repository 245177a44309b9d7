#pragma once
#include <string>
#include <vector>

class BehaviourTree;

// Reads a tree file (a JSON array with one element per node) and gives the tree its root. Elements
// without a name or with an unknown one make no node (each says so on standard output) and leave their
// position empty, so the numbers in "Root"/"Number" and "Children" always address array positions. The
// root is the last element carrying both "Root" and "Number" (element 0 when none does); children are
// linked breadth first from it, a number naming no node, a node already linked or a child of a leaf is
// passed over, so the result is always a tree. Nodes the root does not reach are released.
// Throws the JSON reader's error for a missing, unreadable or malformed file and for a value of the wrong
// type; the tree then keeps the root it had. `skipped`, when given, receives one text for each element that
// made no node ("node 3 has no name"), for the caller that names the file.
void LoadBehaviourTreeFile(const std::string& path, BehaviourTree* tree,
                           std::vector<std::string>* skipped = nullptr);
