#pragma once
#include <cstdint>

#include "engine/script/NodeGraphObject.h"
#include "engine/script/PinTypes.h"

class ScriptGraphPin;

// A link from an output pin to an input pin, with the output's kind when the link was made.
// The edge also keeps pointers to its two pins so that running a graph does not look pins up by id; a
// pin dropped from its node is detached (its pointer becomes null) while the edge itself stays.
class ScriptGraphEdge : public NodeGraphObject
{
public:
    ScriptGraphEdge(ScriptGraphPin& output, ScriptGraphPin& input, PinKind kind);
    ScriptGraphEdge(ScriptGraphEdge&&) noexcept = default;
    ScriptGraphEdge& operator=(ScriptGraphEdge&&) noexcept = default;

    std::int32_t GetOutputPinId() const { return outputPinId; }
    std::int32_t GetInputPinId() const { return inputPinId; }
    PinKind GetKind() const { return kind; }
    ScriptGraphPin* GetOutputPin() const { return outputPin; }
    ScriptGraphPin* GetInputPin() const { return inputPin; }
    void DetachPin(const ScriptGraphPin& pin);

private:
    std::int32_t outputPinId;
    std::int32_t inputPinId;
    PinKind kind;
    ScriptGraphPin* outputPin;
    ScriptGraphPin* inputPin;
};
