#pragma once
#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = sin A with A in degrees; results within float epsilon of 0 become 0.
class SGNode_MathSinDeg : public ScriptGraphNode
{
public:
    SGNode_MathSinDeg();

    std::string_view GetName() const override { return "Sin Degrees"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
