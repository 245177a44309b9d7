/*
 * Declares the scaling node, whose Apply is instantiated once per vector type. It needs both the
 * vector and the factor, and writes no Result when either read fails.
 */
#pragma once
#include <type_traits>
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/VectorOps.h"

#include "engine/script/ScriptWildcardNode.h"

// Pure node: Result = each component of A times the Float B.
class SGNode_VectorMulScalar : public ScriptWildcardNode
{
public:
    SGNode_VectorMulScalar();

    std::string_view GetName() const override { return "Vector Mul Scalar"; }
    std::string_view GetCategory() const override { return "Vector Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

private:
    template <typename T>
    static bool Apply(ScriptGraphNode& node, float /*alpha*/)
    {
        T a{};
        float b = 0.0f;
        if (!node.ReadPin("A", a) || !node.ReadPin("B", b))
        {
            return false;
        }
        // Map combines two vectors, so A fills both places and the lambda ignores the second: (1,
        // 2) with b = 3 gives (3, 6).
        return node.WritePin("Result",
                             Kiv::Script::VectorOps::Map(a, a, [b](float x, float) { return x * b; }));
    }
};
