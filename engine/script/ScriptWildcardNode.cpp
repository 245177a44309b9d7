/*
 * Gives nodes with wildcard pins a shared way to settle on one type and run the operation stored
 * for it. A pin that takes an allowed type spreads it to the node's other wildcards. When the node
 * runs, one of the Run methods checks the pin types, looks up a handler by type and calls it. Each
 * path either fails with a message or sets the result to Finished.
 */
#include "engine/script/ScriptWildcardNode.h"

#include <cstddef>

#include "engine/script/ScriptTypeInfo.h"

void ScriptWildcardNode::OnPinTypeChanged(ScriptGraphPin& pin)
{
    const ScriptTypeInfo* type = pin.GetValueType();
    if (type == nullptr || !AllowedTypes.contains(type->type))
    {
        return;
    }
    // Copied out before the loop, because the pin that triggered the change is retyped too when it
    // is a wildcard.
    const std::type_index chosen = type->type;
    for (auto& [id, other] : GetPins())
    {
        if (other.IsWildcard() && !other.IsExec())
        {
            other.SetValueType(chosen);
        }
    }
}

bool ScriptWildcardNode::IsNullType(const ScriptTypeInfo& type)
{
    return type.type == std::type_index(typeid(std::nullptr_t));
}

// The caller's array must hold at least as many entries as there are names. After a "Missing pin
// type" failure, the entries behind the failing one are left unwritten.
bool ScriptWildcardNode::ResolveTypes(NodeResult& result, std::initializer_list<std::string_view> names,
                                      const ScriptTypeInfo** types)
{
    std::size_t index = 0;
    for (std::string_view name : names)
    {
        const ScriptGraphPin* pin = FindPinByName(name);
        types[index] = pin == nullptr ? nullptr : pin->GetValueType();
        if (types[index] == nullptr)
        {
            Fail(result, "Missing pin type");
            return false;
        }
        ++index;
    }
    // A second pass, so that a missing type is reported ahead of an unresolved one: with "A" of
    // the null type and "Result" absent, the message is "Missing pin type".
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (IsNullType(*types[i]))
        {
            Fail(result, "Unresolved wildcard type");
            return false;
        }
    }
    return true;
}

ScriptWildcardNode::TypeHandler ScriptWildcardNode::FindHandler(const ScriptTypeInfo& type) const
{
    const auto it = TypeHandlers.find(type.type);
    return it == TypeHandlers.end() ? nullptr : it->second;
}

void ScriptWildcardNode::RunArithmetic(NodeResult& result)
{
    const ScriptTypeInfo* types[3] = {};
    if (!ResolveTypes(result, {"A", "B", "Result"}, types))
    {
        return;
    }
    for (const ScriptTypeInfo* type : types)
    {
        if (!AllowedTypes.contains(type->type))
        {
            Fail(result, "Unsupported type");
            return;
        }
    }
    // The type of "Result" picks the operation; "A" and "B" are only checked against the allowed
    // set, and the handler itself reports whether it could read them.
    const TypeHandler handler = FindHandler(*types[2]);
    if (handler == nullptr)
    {
        Fail(result, "No handler for Result type");
        return;
    }
    if (!handler(*this, 0.0f))
    {
        Fail(result, "Failed to read input data");
        return;
    }
    result = NodeResult{NodeResultKind::Finished, 0};
}

void ScriptWildcardNode::RunComparison(NodeResult& result)
{
    const ScriptGraphPin* a = FindPinByName("A");
    const ScriptGraphPin* b = FindPinByName("B");
    if (a == nullptr || b == nullptr || a->GetValueType() == nullptr || b->GetValueType() == nullptr)
    {
        Fail(result, "Missing pin type");
        return;
    }
    // Only "B" is tested for the null type. An untyped "A" beside a typed "B" is caught by the
    // comparison of types that follows.
    if (IsNullType(*b->GetValueType()))
    {
        Fail(result, "B has no type (unconnected wildcard)");
        return;
    }
    if (a->GetValueType()->type != b->GetValueType()->type)
    {
        Fail(result, "A and B must have the same type");
        return;
    }
    const TypeHandler handler = FindHandler(*a->GetValueType());
    if (handler == nullptr)
    {
        Fail(result, "No handler for this type");
        return;
    }
    // The handler's return value is the answer here, not a success flag as in RunArithmetic, so
    // false still finishes the node normally.
    WritePin("Result", handler(*this, 0.0f));
    result = NodeResult{NodeResultKind::Finished, 0};
}

// Takes at most four names, the size of the local array, and sameType must not exceed their
// number. With four names and a sameType of 3, the second and third pins are compared with the
// first, while the fourth only needs a resolved type.
void ScriptWildcardNode::RunVectorOperation(NodeResult& result, std::initializer_list<std::string_view> names,
                                            std::size_t sameType, float alpha)
{
    const ScriptTypeInfo* types[4] = {};
    if (!ResolveTypes(result, names, types))
    {
        return;
    }
    for (std::size_t i = 1; i < sameType; ++i)
    {
        if (types[i]->type != types[0]->type)
        {
            Fail(result, "A, B and Result must have the same type");
            return;
        }
    }
    const TypeHandler handler = FindHandler(*types[0]);
    if (handler == nullptr)
    {
        Fail(result, "Vector Add unsupported type");
        return;
    }
    if (!handler(*this, alpha))
    {
        Fail(result, "Failed to read input data");
        return;
    }
    result = NodeResult{NodeResultKind::Finished, 0};
}
