// State-machine files, read whole and states only (each into a fresh library, which caches machines by
// name), then run: the transitions evaluated from each entered state with every declared parameter set.
// A load that succeeds hands back the machine it cached; a whole load keeps no state without a transition;
// a transition that fires leads to a state of its destination's name.
// Seeds: Animations/AnimatorJSONs/*/*_SM.json
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/assets/animation/AnimatorParameters.h"
#include "engine/assets/animation/StateMachine.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool statesOnly : {false, true})
    {
        Kiv::StateMachineLibrary library;
        std::shared_ptr<Kiv::StateMachine> machine;
        if (!library.LoadText(text, machine, statesOnly))
        {
            continue;
        }
        if (machine == nullptr || library.Find(machine->Name) != machine)
        {
            __builtin_trap();  // success without the cached machine
        }
        if (!statesOnly)
        {
            for (const auto& state : machine->States)
            {
                if (state->Transitions.empty())
                {
                    __builtin_trap();  // a whole load keeps only states with a transition
                }
            }
        }
        AnimatorParameters parameters;
        for (const AnimatorParameter& parameter : machine->GetParameters())
        {
            switch (parameter.TypeID)
            {
                case 2:
                    parameters.SetInt(parameter.Name, 1);
                    break;
                case 3:
                    parameters.SetFloat(parameter.Name, 1.0f);
                    break;
                default:
                    parameters.SetBool(parameter.Name, true);
                    break;
            }
        }
        for (const auto& state : machine->States)
        {
            state->IsEntered = true;
            const Kiv::StateMachine::Result result = machine->EvaluateTransitions(state.get(), parameters);
            if (result.first == nullptr ||
                (result.second != nullptr && result.first->Name != result.second->DestinationName))
            {
                __builtin_trap();  // a transition fired into a state it does not name
            }
        }
    }
    return 0;
}
