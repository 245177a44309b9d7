#pragma once
#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = A with its sign bit cleared (-0 gives +0, a NaN keeps its payload).
class SGNode_MathAbs : public ScriptGraphNode
{
public:
    SGNode_MathAbs();

    std::string_view GetName() const override { return "Abs"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
