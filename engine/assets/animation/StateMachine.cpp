/*
 * Chooses a layer's next state by walking transitions in list order and resolving destination
 * names to states. The machine does not remember the current state, so the caller passes it in. A
 * null transition in the result means nothing fired.
 */
#include "engine/assets/animation/StateMachine.h"

namespace Kiv
{
SMState* StateMachine::FindState(const std::string& name) const
{
    for (const std::unique_ptr<SMState>& state : States)
    {
        if (state->Name == name)
        {
            return state.get();
        }
    }
    return nullptr;
}

StateMachine::Result StateMachine::EvaluateTransitions(SMState* current, AnimatorParameters& parameters) const
{
    if (current == nullptr || !current->IsEntered)
    {
        return {current, nullptr};
    }
    for (const std::unique_ptr<SMTransition>& transition : AnyStateTransitions)
    {
        if (!transition->ConditionsHold(parameters) || transition->DestinationName == current->Name)
        {
            continue;
        }
        // If no state has this name the walk goes on, but triggers cleared by the conditions stay
        // cleared.
        if (SMState* destination = FindState(transition->DestinationName))
        {
            return {destination, transition.get()};
        }
    }
    for (const std::unique_ptr<SMTransition>& transition : current->Transitions)
    {
        // Unlike above, a destination equal to the current state is accepted here.
        if (!transition->ConditionsHold(parameters))
        {
            continue;
        }
        if (SMState* destination = FindState(transition->DestinationName))
        {
            return {destination, transition.get()};
        }
    }
    return {current, nullptr};
}
}  // namespace Kiv
