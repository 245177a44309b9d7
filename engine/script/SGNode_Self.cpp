/*
 * Finds the owner through the graph and writes it out as an actor reference; a node outside a
 * graph fails just as a graph without an owner does.
 */
#include "engine/script/SGNode_Self.h"

#include "engine/script/ScriptGraph.h"

SGNode_Self::SGNode_Self()
{
    AddDataPin<ScriptTypes::ActorRef>("Self", PinDirection::Output);
}

void SGNode_Self::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    Actor* owner = GetGraph() == nullptr ? nullptr : GetGraph()->GetOwner();
    if (owner == nullptr)
    {
        Fail(result, "There is not a gameobject owner for this graph");
        return;
    }
    WritePin("Self", owner);
    result = NodeResult{NodeResultKind::Finished, 0};
}
