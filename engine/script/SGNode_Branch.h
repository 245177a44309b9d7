#pragma once
#include "engine/script/ScriptGraphNode.h"

// Leaves through "True" or "False" by its "Condition".
class SGNode_Branch : public ScriptGraphNode
{
public:
    SGNode_Branch();

    std::string_view GetName() const override { return "Branch"; }
    std::string_view GetCategory() const override { return "Control flow"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
