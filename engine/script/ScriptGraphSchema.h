#pragma once
#include <typeindex>
#include <unordered_set>

class ScriptGraphNode;

// Tag type: node types registered under it are the ones a script graph may create.
struct ScriptGraphSchema
{
};

// The schemas a node type belongs to. Every node class belongs to the one schema ScriptGraphSchema; the
// node is not looked at. The set is made once, on first use.
const std::unordered_set<std::type_index>& GetNodeSchemas(const ScriptGraphNode* node);
