#pragma once
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptGraphNode.h"

// Pure node: "Self" is the actor that owns the graph.
class SGNode_Self : public ScriptGraphNode
{
public:
    SGNode_Self();

    std::string_view GetName() const override { return "Self"; }
    std::string_view GetCategory() const override { return "Node"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
