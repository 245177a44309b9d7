#pragma once
#include "engine/core/event/Event.h"
#include "engine/core/input/InputValue.h"

// The game's binding table: which keys and mouse inputs raise which input events. Filled once at start-up
// into the input service (its any-key callback first, then the fourteen actions in order, so one input's
// events reach their listeners in the table's order). Without an input service nothing is bound.
void InitializeInputBindings();

// The callback of an action: the action's value, unchanged, raised as the event T.
template <typename T>
void DispatchInputAction(Kiv::InputValue value)
{
    T event;
    event.value = value;
    Kiv::Event::Dispatch(event);
}
