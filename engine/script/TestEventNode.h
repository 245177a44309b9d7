#pragma once
#include "engine/script/ScriptGraphEventNode.h"

// An event node entered through "TestEvent"; leaves through "Output".
class TestEventNode : public ScriptGraphEventNode
{
public:
    TestEventNode() : ScriptGraphEventNode(true) {}

    std::string_view GetName() const override { return "Test Event"; }
    std::string_view GetEventName() const override { return "TestEvent"; }
};
