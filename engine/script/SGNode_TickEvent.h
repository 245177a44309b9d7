#pragma once
#include "engine/script/ScriptGraphEventNode.h"

// Entered through "TickEvent": shows the "Delta Time" argument of the latest call that brought one.
class SGNode_TickEvent : public ScriptGraphEventNode
{
public:
    SGNode_TickEvent();

    std::string_view GetName() const override { return "Ticks"; }
    std::string_view GetEventName() const override { return "TickEvent"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
