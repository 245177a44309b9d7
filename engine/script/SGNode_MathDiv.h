#pragma once
#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = A / B and Success true; a B within 1e-7 of zero stores 0, sets Success false
// and fails.
class SGNode_MathDiv : public ScriptGraphNode
{
public:
    SGNode_MathDiv();

    std::string_view GetName() const override { return "Div"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
