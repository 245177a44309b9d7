#pragma once
#include <cstdint>

#include "engine/script/ScriptGraphNode.h"

// Runs "Loop Body" for each index from "First Index" to "Last Index" inclusive (the executor enters the
// node again after each pass), then "Completed". The pass count survives a run that ends early.
class SGNode_ForLoop : public ScriptGraphNode
{
public:
    SGNode_ForLoop();

    std::string_view GetName() const override { return "For"; }
    std::string_view GetCategory() const override { return "Control flow"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
    std::int32_t GetPassCount() const { return passCount; }

private:
    std::int32_t passCount = 0;
};
