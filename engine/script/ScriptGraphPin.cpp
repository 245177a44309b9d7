/*
 * Builds a pin and maintains its edge ids and its value, both of which the pin itself holds.
 */
#include "engine/script/ScriptGraphPin.h"

#include <algorithm>

ScriptGraphPin::ScriptGraphPin(ScriptGraphNode* owner, std::string name, PinKind kind, PinDirection direction,
                               std::type_index valueType, bool dynamic, bool wildcard,
                               std::unordered_set<std::type_index> allowedTypes)
    : owner(owner),
      kind(kind),
      direction(direction),
      dynamic(dynamic),
      wildcard(wildcard),
      value(valueType),
      name(std::move(name)),
      allowedTypes(std::move(allowedTypes))
{
}

void ScriptGraphPin::RemoveEdge(std::int32_t edgeId)
{
    edges.erase(std::remove(edges.begin(), edges.end(), edgeId), edges.end());
}

void ScriptGraphPin::SetValueType(std::type_index valueType)
{
    // The new value is built before the old one is released, so an unregistered type throws and
    // leaves the pin unchanged.
    value = ScriptValue(valueType);
}
