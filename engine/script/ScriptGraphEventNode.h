#pragma once
#include <string_view>

#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptGraphNode.h"

// Base of the nodes a graph is entered through. Each keeps the arguments that entry-point calls bring
// (merged call after call) and leaves through "Output" unless a subclass does more.
class ScriptGraphEventNode : public ScriptGraphNode
{
public:
    // withOutput adds the exec output "Output"; subclasses that clear it add their own.
    explicit ScriptGraphEventNode(bool withOutput);

    // The entry-point name under which the node is entered.
    virtual std::string_view GetEventName() const = 0;

    std::string_view GetCategory() const override { return "Events"; }
    std::int32_t GetNodeKind() const override { return 0; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

    ScriptArgs& GetArgs() { return args; }
    const ScriptArgs& GetArgs() const { return args; }

private:
    ScriptArgs args;
};
