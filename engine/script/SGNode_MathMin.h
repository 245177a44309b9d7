#pragma once
#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = A when A < B, else B (a tie or a NaN gives B).
class SGNode_MathMin : public ScriptGraphNode
{
public:
    SGNode_MathMin();

    std::string_view GetName() const override { return "Min"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
