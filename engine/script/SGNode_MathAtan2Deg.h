#pragma once
#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = atan2(Y, X) in degrees (180 over the float nearest to pi).
class SGNode_MathAtan2Deg : public ScriptGraphNode
{
public:
    SGNode_MathAtan2Deg();

    std::string_view GetName() const override { return "Atan2 Degrees"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
