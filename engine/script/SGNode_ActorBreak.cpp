/*
 * Reads the actor afresh at each Execute and writes its position to the output pin, or fails when
 * no actor can be read.
 */
#include "engine/script/SGNode_ActorBreak.h"

#include "engine/script/ScriptActorAccess.h"

SGNode_ActorBreak::SGNode_ActorBreak()
{
    AddDataPin<ScriptTypes::ActorRef>("Actor", PinDirection::Input);
    AddDataPin<ScriptTypes::Vector3>("Position", PinDirection::Output);
}

void SGNode_ActorBreak::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    ScriptTypes::ActorRef actor = nullptr;
    if (!ReadPin("Actor", actor) || actor == nullptr)
    {
        Fail(result, "Failed to read input data!");
        return;
    }
    WritePin("Position", Kiv::Script::GetActorPosition(*actor));
    // Id 0 names no exec output to leave through, as this node has none.
    result = NodeResult{NodeResultKind::Finished, 0};
}
