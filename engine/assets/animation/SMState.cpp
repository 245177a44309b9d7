/*
 * Entering a state sets the flag without which StateMachine::EvaluateTransitions tests nothing;
 * the name and transitions are filled in while the machine is loaded.
 */
#include "engine/assets/animation/SMState.h"

namespace Kiv
{
void SMState::Enter(Actor*, AnimatorParameters*)
{
    IsEntered = true;
}

void SMState::OnBlendComplete(Actor*) {}

void SMState::Reserved() {}

void SMState::SetName(std::string_view name)
{
    Name = name;
    if (name == "NONE")
    {
        IsNone = true;
    }
}

void SMState::AddTransition(std::unique_ptr<SMTransition> transition)
{
    Transitions.push_back(std::move(transition));
}
}  // namespace Kiv
