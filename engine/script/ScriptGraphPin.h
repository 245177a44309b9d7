#pragma once
#include <cstdint>
#include <string>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "engine/script/NodeGraphObject.h"
#include "engine/script/PinTypes.h"
#include "engine/script/ScriptValue.h"

class ScriptGraphNode;

// One pin of a node. Its value is what an unlinked input supplies and where a node leaves an output's
// result. Exec pins and untyped wildcard pins hold a value of the null type.
class ScriptGraphPin : public NodeGraphObject
{
public:
    ScriptGraphPin(ScriptGraphNode* owner, std::string name, PinKind kind, PinDirection direction,
                   std::type_index valueType, bool dynamic = false, bool wildcard = false,
                   std::unordered_set<std::type_index> allowedTypes = {});
    ScriptGraphPin(ScriptGraphPin&&) noexcept = default;
    ScriptGraphPin& operator=(ScriptGraphPin&&) noexcept = default;

    ScriptGraphNode* GetOwner() const { return owner; }
    PinKind GetKind() const { return kind; }
    PinDirection GetDirection() const { return direction; }
    bool IsExec() const { return kind == PinKind::Exec; }
    bool IsInput() const { return direction == PinDirection::Input; }
    bool IsOutput() const { return direction == PinDirection::Output; }
    bool IsDynamic() const { return dynamic; }
    bool IsWildcard() const { return wildcard; }
    const std::string& GetName() const { return name; }
    void SetName(std::string newName) { name = std::move(newName); }
    const std::unordered_set<std::type_index>& GetAllowedTypes() const { return allowedTypes; }

    const std::vector<std::int32_t>& GetEdges() const { return edges; }
    bool HasEdges() const { return !edges.empty(); }
    void AddEdge(std::int32_t edgeId) { edges.push_back(edgeId); }
    // Removes every occurrence of the id, keeping the order of the others.
    void RemoveEdge(std::int32_t edgeId);

    ScriptValue& GetValue() { return value; }
    const ScriptValue& GetValue() const { return value; }
    // Replaces the value by a new default value of the type.
    void SetValueType(std::type_index valueType);
    const ScriptTypeInfo* GetValueType() const { return value.GetType(); }

private:
    ScriptGraphNode* owner;
    PinKind kind;
    PinDirection direction;
    bool dynamic;
    bool wildcard;
    std::vector<std::int32_t> edges;
    ScriptValue value;
    std::string name;
    std::unordered_set<std::type_index> allowedTypes;
};
