#pragma once
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptGraphNode.h"

// Pure node: "Position" is the position of the actor on "Actor".
class SGNode_ActorBreak : public ScriptGraphNode
{
public:
    SGNode_ActorBreak();

    std::string_view GetName() const override { return "Actor Break"; }
    std::string_view GetCategory() const override { return "Game Play"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
