/*
 * Declares the blend node and the typed step behind it. Apply is instantiated per vector type and
 * reads both inputs as that type before it writes anything.
 */
#pragma once
#include <type_traits>
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/VectorOps.h"

#include "engine/script/ScriptWildcardNode.h"

// Pure node: Result = (B - A) * t + A per component, t the Float "Alpha" clamped to [0, 1].
class SGNode_VectorLerp : public ScriptWildcardNode
{
public:
    SGNode_VectorLerp();

    std::string_view GetName() const override { return "Vector Lerp"; }
    std::string_view GetCategory() const override { return "Vector"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

private:
    template <typename T>
    static bool Apply(ScriptGraphNode& node, float t)
    {
        T a{};
        T b{};
        if (!node.ReadPin("A", a) || !node.ReadPin("B", b))
        {
            return false;
        }
        // With x = 2, y = 10 and t = 0.25 a component becomes (10 - 2) * 0.25 + 2 = 4.
        return node.WritePin(
            "Result", Kiv::Script::VectorOps::Map(a, b, [t](float x, float y) { return (y - x) * t + x; }));
    }
};
