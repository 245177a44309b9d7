/*
 * Supplies the schema set that AddNodeType reads when filing each node type.
 */
#include "engine/script/ScriptGraphSchema.h"

const std::unordered_set<std::type_index>& GetNodeSchemas(const ScriptGraphNode* /*node*/)
{
    static const std::unordered_set<std::type_index> schemas{std::type_index(typeid(ScriptGraphSchema))};
    return schemas;
}
