#pragma once
#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = A when A > B, else B (a tie or a NaN gives B).
class SGNode_MathMax : public ScriptGraphNode
{
public:
    SGNode_MathMax();

    std::string_view GetName() const override { return "Max"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
