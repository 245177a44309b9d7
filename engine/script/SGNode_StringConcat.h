/*
 * Declares a node that has data pins but no exec pins, so it finishes without naming an exit.
 */
#pragma once
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = A followed by B.
class SGNode_StringConcat : public ScriptGraphNode
{
public:
    SGNode_StringConcat();

    std::string_view GetName() const override { return "String Concat"; }
    std::string_view GetCategory() const override { return "String Helpers"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
