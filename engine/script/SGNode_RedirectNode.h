/*
 * Declares a node with no state of its own, whose Execute ignores both the entry pin and the
 * resumed flag.
 */
#pragma once
#include "engine/script/ScriptGraphNode.h"

// Passes the flow straight on through "Output".
class SGNode_RedirectNode : public ScriptGraphNode
{
public:
    SGNode_RedirectNode();

    std::string_view GetName() const override { return "Redirect"; }
    std::string_view GetCategory() const override { return "Utility"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
