#pragma once
#include "engine/script/ScriptGraphNode.h"

// Clears the terminal with an escape sequence (no command is run), then leaves through "Output".
class SGNode_ClearConsole : public ScriptGraphNode
{
public:
    SGNode_ClearConsole();

    std::string_view GetName() const override { return "Console Clear"; }
    std::string_view GetCategory() const override { return "Utility"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
