#include "engine/script/SGNode_FlipFlop.h"

SGNode_FlipFlop::SGNode_FlipFlop()
{
    AddFlags(NodeFlags::Latent);
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("A", PinDirection::Output);
    AddExecPin("B", PinDirection::Output);
    AddDataPin<bool>("Is A", PinDirection::Output);
}

void SGNode_FlipFlop::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    // The state is the node's own output, read directly (its edges lead to readers, not to a source).
    const bool* isA = GetPinByName("Is A").GetValue().As<bool>();
    if (isA != nullptr && *isA)
    {
        WritePin("Is A", false);
        ExitOnPin(result, "B", NodeResultKind::Finished);
        return;
    }
    WritePin("Is A", true);
    ExitOnPin(result, "A", NodeResultKind::Finished);
}
