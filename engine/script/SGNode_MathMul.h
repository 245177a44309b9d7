/*
 * Declares the multiplication node together with its typed kernel, a static template that reads
 * both operands from the node it is given and writes the product back.
 */
#pragma once
#include <cstdint>
#include <type_traits>

#include "engine/script/ScriptWildcardNode.h"

// Pure node: Result = A * B over "Float" or "Integer" (integers wrap around at 32 bits).
class SGNode_MathMul : public ScriptWildcardNode
{
public:
    SGNode_MathMul();

    std::string_view GetName() const override { return "Mul"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

private:
    // Returns false if a read or the write fails. The unnamed float is not used.
    template <typename T>
    static bool MulTyped(ScriptGraphNode& node, float /*alpha*/)
    {
        T a{};
        T b{};
        if (!node.ReadPin("A", a) || !node.ReadPin("B", b))
        {
            return false;
        }
        if constexpr (std::is_integral_v<T>)
        {
            // Multiplied as unsigned because signed overflow is undefined: 100000 * 100000 gives
            // 1410065408.
            return node.WritePin(
                "Result", static_cast<T>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b)));
        }
        else
        {
            return node.WritePin("Result", a * b);
        }
    }
};
