/*
 * Declares a node that normalizes a vector of the type its Apply is instantiated for. Apply reads
 * A, leaves the arithmetic to VectorOps::Normalize and writes what that returns.
 */
#pragma once
#include <type_traits>
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/VectorOps.h"

#include "engine/script/ScriptWildcardNode.h"

// Pure node: Result = A scaled to unit length ("Vector3": the zero vector stays zero).
class SGNode_VectorNormalize : public ScriptWildcardNode
{
public:
    SGNode_VectorNormalize();

    std::string_view GetName() const override { return "SafeNormalize"; }
    std::string_view GetCategory() const override { return "Vector Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

private:
    template <typename T>
    static bool Apply(ScriptGraphNode& node, float /*alpha*/)
    {
        T a{};
        if (!node.ReadPin("A", a))
        {
            // Leaving here keeps the zero-initialized a from being normalized and written as if it
            // were input.
            return false;
        }
        return node.WritePin("Result", Kiv::Script::VectorOps::Normalize(a));
    }
};
