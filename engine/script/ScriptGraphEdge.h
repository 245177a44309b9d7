#pragma once
#include <cstdint>

#include "engine/script/NodeGraphObject.h"
#include "engine/script/PinTypes.h"

// A link from an output pin to an input pin, with the output's kind when the link was made.
class ScriptGraphEdge : public NodeGraphObject
{
public:
    ScriptGraphEdge(std::int32_t outputPinId, std::int32_t inputPinId, PinKind kind)
        : outputPinId(outputPinId), inputPinId(inputPinId), kind(kind)
    {
    }
    ScriptGraphEdge(ScriptGraphEdge&&) noexcept = default;
    ScriptGraphEdge& operator=(ScriptGraphEdge&&) noexcept = default;

    std::int32_t GetOutputPinId() const { return outputPinId; }
    std::int32_t GetInputPinId() const { return inputPinId; }
    PinKind GetKind() const { return kind; }

private:
    std::int32_t outputPinId;
    std::int32_t inputPinId;
    PinKind kind;
};
