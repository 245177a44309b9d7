/*
 * Moves the actor on its input pin to the given position when execution enters, then leaves
 * through "Output"; a missing or stopped graph and a failed input all end in the same error text.
 */
#include "engine/script/SGNode_ActorUpdate.h"

#include "engine/script/ScriptActorAccess.h"
#include "engine/script/ScriptGraph.h"

SGNode_ActorUpdate::SGNode_ActorUpdate()
{
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Output", PinDirection::Output);
    AddDataPin<ScriptTypes::ActorRef>("Actor", PinDirection::Input);
    AddDataPin<ScriptTypes::Vector3>("Position", PinDirection::Input);
}

void SGNode_ActorUpdate::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    static constexpr std::string_view failure =
        "There is not a gameobject connected to Actor update Node node";
    if (GetGraph() == nullptr || GetGraph()->IsStopped())
    {
        Fail(result, failure);
        return;
    }
    ScriptTypes::ActorRef actor = nullptr;
    ScriptTypes::Vector3 position;
    // Both inputs are read before the actor is touched, so a failed read of "Position" leaves it
    // where it was. The null test protects the dereference below.
    if (!ReadPin("Actor", actor) || actor == nullptr || !ReadPin("Position", position))
    {
        Fail(result, failure);
        return;
    }
    Kiv::Script::SetActorPosition(*actor, position);
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}
