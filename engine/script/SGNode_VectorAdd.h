/*
 * A wildcard node whose work sits in one template: Apply reads, adds and writes for a vector type
 * fixed at compile time.
 */
#pragma once
#include <type_traits>
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/VectorOps.h"

#include "engine/script/ScriptWildcardNode.h"

// Pure node: Result = A + B per component, over "Vector2", "Vector3" or "Vector4".
class SGNode_VectorAdd : public ScriptWildcardNode
{
public:
    SGNode_VectorAdd();

    std::string_view GetName() const override { return "Add"; }
    std::string_view GetCategory() const override { return "Vector Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

private:
    // False when an input cannot be read as T or the write fails. The alpha is not used; (1, 2)
    // and (3, 4) give (4, 6).
    template <typename T>
    static bool Apply(ScriptGraphNode& node, float /*alpha*/)
    {
        T a{};
        T b{};
        if (!node.ReadPin("A", a) || !node.ReadPin("B", b))
        {
            return false;
        }
        return node.WritePin("Result",
                             Kiv::Script::VectorOps::Map(a, b, [](float x, float y) { return x + y; }));
    }
};
