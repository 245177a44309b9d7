/*
 * Declares a node whose state is a list of output pin ids, where the position is the case number.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "engine/script/ScriptGraphNode.h"

// Leaves through the output at the position "Case In" names ("Case 0", "Case 1", ...).
class SGNode_SwitchCase : public ScriptGraphNode
{
public:
    SGNode_SwitchCase();

    std::string_view GetName() const override { return "Switch Case"; }
    std::string_view GetCategory() const override { return "Control flow"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
    void OnDynamicPinAdded(ScriptGraphPin& pin) override;
    void OnDynamicPinRemoved(ScriptGraphPin& pin) override;

    const std::vector<std::int32_t>& GetOutputs() const { return outputs; }

private:
    // Removing an id shifts the later ones down, so the input value that selects them drops by
    // one.
    std::vector<std::int32_t> outputs;
};
