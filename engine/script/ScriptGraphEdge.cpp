/*
 * Links two pins by id and by pointer, and lets either pointer be dropped.
 */
#include "engine/script/ScriptGraphEdge.h"

#include "engine/script/ScriptGraphPin.h"

ScriptGraphEdge::ScriptGraphEdge(ScriptGraphPin& output, ScriptGraphPin& input, PinKind kind)
    : outputPinId(output.GetId()), inputPinId(input.GetId()), kind(kind), outputPin(&output), inputPin(&input)
{
}

// The ids are kept, so the edge can still be removed by them later.
void ScriptGraphEdge::DetachPin(const ScriptGraphPin& pin)
{
    if (outputPin == &pin)
    {
        outputPin = nullptr;
    }
    if (inputPin == &pin)
    {
        inputPin = nullptr;
    }
}
