#pragma once
#include "engine/script/ScriptGraphEventNode.h"

// Entered through "BeginPlay": prints the "BeginPlayMessage" argument (or an empty line), sets "Active".
class SGNode_BeginPlay : public ScriptGraphEventNode
{
public:
    SGNode_BeginPlay();

    std::string_view GetName() const override { return "BeginPlay"; }
    std::string_view GetEventName() const override { return "BeginPlay"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
