#pragma once
#include "engine/script/ScriptGraphNode.h"

// Leaves through "A" and "B" in turn, starting with "A"; "Is A" tells which came last.
class SGNode_FlipFlop : public ScriptGraphNode
{
public:
    SGNode_FlipFlop();

    std::string_view GetName() const override { return "Flip Flop"; }
    std::string_view GetCategory() const override { return "Utility"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
