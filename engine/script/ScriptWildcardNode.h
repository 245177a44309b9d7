#pragma once
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

#include "engine/script/ScriptGraphNode.h"

struct ScriptTypeInfo;

// Base of the nodes whose wildcard pins take one type from a fixed set, with one operation per type.
// Typing one wildcard pin gives every wildcard pin of the node a fresh value of that type.
class ScriptWildcardNode : public ScriptGraphNode
{
public:
    // Reads the node's inputs by name as the operation's type and writes its output; false when an
    // input could not be read. alpha is the clamped blend factor of the lerp nodes, 0 elsewhere.
    using TypeHandler = bool (*)(ScriptGraphNode& node, float alpha);

    void OnPinTypeChanged(ScriptGraphPin& pin) override;

    const std::unordered_set<std::type_index>& GetAllowedTypes() const { return AllowedTypes; }

protected:
    ScriptGraphPin& AddWildcard(std::string name, PinDirection direction)
    {
        return AddWildcardPin(std::move(name), direction, AllowedTypes);
    }
    // The value types of the named pins, in order; fails with "Missing pin type" or "Unresolved wildcard
    // type" (the first pin without a type, then the first of the null type) and returns false.
    bool ResolveTypes(NodeResult& result, std::initializer_list<std::string_view> names,
                      const ScriptTypeInfo** types);
    TypeHandler FindHandler(const ScriptTypeInfo& type) const;

    // "A" + "B" -> "Result" of the math nodes: every pin typed, inside the allowed set, an operation for
    // the type of "Result".
    void RunArithmetic(NodeResult& result);
    // "A" against "B" into the Boolean "Result"; an unreadable input compares false.
    void RunComparison(NodeResult& result);
    // The vector operations: the named pins are typed; those in sameType must share one type; the
    // operation is the one for the type of the first pin.
    void RunVectorOperation(NodeResult& result, std::initializer_list<std::string_view> names,
                            std::size_t sameType, float alpha = 0.0f);
    static bool IsNullType(const ScriptTypeInfo& type);

    std::unordered_set<std::type_index> AllowedTypes;
    std::unordered_map<std::type_index, TypeHandler> TypeHandlers;
};
