#pragma once
#include "engine/script/ScriptGraphNode.h"

// Runs "Loop Body" while "Condition" reads true (read again after every pass), then "Completed".
class SGNode_While : public ScriptGraphNode
{
public:
    SGNode_While();

    std::string_view GetName() const override { return "While"; }
    std::string_view GetCategory() const override { return "Control flow"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
