#pragma once
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptGraphNode.h"

// Writes "String" to the log at debug level, then leaves through "Output".
class SGNode_PrintString : public ScriptGraphNode
{
public:
    SGNode_PrintString();

    std::string_view GetName() const override { return "Print String"; }
    std::string_view GetCategory() const override { return "Logging"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
