#pragma once
#include <cstdint>
#include <vector>

#include "engine/script/ScriptGraphNode.h"

// Each entry leaves through the next of its outputs ("This 0", "This 1", ...), in turn, starting again
// from the first after the last.
class SGNode_Sequence : public ScriptGraphNode
{
public:
    SGNode_Sequence();

    std::string_view GetName() const override { return "Sequence"; }
    std::string_view GetCategory() const override { return "Control flow"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
    void OnDynamicPinAdded(ScriptGraphPin& pin) override;
    void OnDynamicPinRemoved(ScriptGraphPin& pin) override;

    const std::vector<std::int32_t>& GetOutputs() const { return outputs; }

private:
    std::vector<std::int32_t> outputs;
    std::int32_t nextOutput = 0;
};
