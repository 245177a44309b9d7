#pragma once
#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = cos A with A in degrees; results within float epsilon of 0 become 0.
class SGNode_MathCosDeg : public ScriptGraphNode
{
public:
    SGNode_MathCosDeg();

    std::string_view GetName() const override { return "Cos Degrees"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
