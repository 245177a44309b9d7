#pragma once
#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = linear interpolation from A to B by Alpha, not clamped; exact at Alpha 0 and 1 and
// monotonic in Alpha.
class SGNode_ScalarLerp : public ScriptGraphNode
{
public:
    SGNode_ScalarLerp();

    std::string_view GetName() const override { return "Lerp"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
    // The interpolation itself, also for non-finite inputs.
    static float Lerp(float a, float b, float alpha);
};
