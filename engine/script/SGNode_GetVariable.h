#pragma once
#include "engine/script/VariableNode.h"

// "GET": a pure node offering its variable's current value on its output ("Get {name}" once bound).
class SGNode_GetVariable : public VariableNode
{
public:
    SGNode_GetVariable();

    std::string_view GetName() const override { return "GET"; }
    std::string_view GetTitle() const override { return ""; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
