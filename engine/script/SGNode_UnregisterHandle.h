#pragma once
#include "engine/script/ScriptGraphNode.h"

// Releases the latent handle on "Handle" when "Condition" is false, so the worker holding it resumes
// nothing any more; leaves through "Output".
class SGNode_UnregisterHandle : public ScriptGraphNode
{
public:
    SGNode_UnregisterHandle();

    std::string_view GetName() const override { return "Unregister Handle"; }
    std::string_view GetCategory() const override { return "Latent Nodes"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
