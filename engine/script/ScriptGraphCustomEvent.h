#pragma once
#include <string>

#include "engine/script/ScriptGraphEventNode.h"

// An event node whose entry-point name comes from the graph (empty until registered); its name is its
// event name.
class ScriptGraphCustomEvent : public ScriptGraphEventNode
{
public:
    ScriptGraphCustomEvent() : ScriptGraphEventNode(true) {}

    std::string_view GetName() const override { return eventName; }
    std::string_view GetEventName() const override { return eventName; }
    std::int32_t GetNodeKind() const override { return 1; }
    void SetEventName(std::string name) { eventName = std::move(name); }

private:
    std::string eventName;
};
