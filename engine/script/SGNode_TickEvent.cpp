/*
 * Looks up the delta time by name among the event's arguments, copies it to the data output and
 * passes the flow on. A missing argument and a null from the float access fail alike.
 */
#include "engine/script/SGNode_TickEvent.h"

SGNode_TickEvent::SGNode_TickEvent() : ScriptGraphEventNode(false)
{
    AddExecPin("Output", PinDirection::Output);
    AddDataPin<float>("Delta Time", PinDirection::Output);
}

void SGNode_TickEvent::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    const auto it = GetArgs().find("Delta Time");
    const float* deltaTime = it == GetArgs().end() ? nullptr : it->second.As<float>();
    if (deltaTime == nullptr)
    {
        Fail(result, "Delta time argument could not be found!");
        return;
    }
    WritePin("Delta Time", *deltaTime);
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}
