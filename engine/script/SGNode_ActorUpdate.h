#pragma once
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptGraphNode.h"

// Moves the actor on "Actor" to "Position" (rotation and scale kept), then leaves through "Output".
class SGNode_ActorUpdate : public ScriptGraphNode
{
public:
    SGNode_ActorUpdate();

    std::string_view GetName() const override { return "Actor Position Update"; }
    std::string_view GetCategory() const override { return "Game Play"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
