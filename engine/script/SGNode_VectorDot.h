/*
 * A wildcard node whose Apply template reads two vectors of one type and writes a single float.
 */
#pragma once
#include <type_traits>
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/VectorOps.h"

#include "engine/script/ScriptWildcardNode.h"

// Pure node: the Float "Result" is the dot product of A and B.
class SGNode_VectorDot : public ScriptWildcardNode
{
public:
    SGNode_VectorDot();

    std::string_view GetName() const override { return "Dot"; }
    std::string_view GetCategory() const override { return "Vector Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

private:
    // Static, so that its instances can be stored as plain function pointers in TypeHandlers. For
    // (1, 2) and (3, 4) it writes 11.
    template <typename T>
    static bool Apply(ScriptGraphNode& node, float /*alpha*/)
    {
        T a{};
        T b{};
        if (!node.ReadPin("A", a) || !node.ReadPin("B", b))
        {
            return false;
        }
        return node.WritePin("Result", Kiv::Script::VectorOps::Dot(a, b));
    }
};
