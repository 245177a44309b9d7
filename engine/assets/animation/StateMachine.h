#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/animation/AnimatorParameter.h"
#include "engine/assets/animation/SMState.h"
#include "engine/assets/animation/SMTransition.h"

class AnimatorParameters;

namespace Kiv
{
// States, transitions and declared parameters of one state-machine file. Built once by the library and
// shared by every layer that names it; only the states' IsEntered flags change afterwards.
class StateMachine
{
public:
    // The state a transition leads to and the transition; the current state and null when none fires.
    using Result = std::pair<SMState*, SMTransition*>;

    StateMachine() = default;
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    // Nothing is tested until the current state has been entered. The any-state transitions come first
    // (one leading to the current state is passed over once its conditions ran), then the current state's
    // own. A transition fires when its conditions hold and a state bears its destination name (the first
    // such state); the walk stops there, so later transitions keep their triggers.
    Result EvaluateTransitions(SMState* current, AnimatorParameters& parameters) const;

    const std::vector<AnimatorParameter>& GetParameters() const { return Parameters; }

    std::string Name;
    std::int32_t TypeID = 0;  // 0 plain, 1 animation
    std::vector<std::unique_ptr<SMTransition>> AnyStateTransitions;
    std::vector<std::unique_ptr<SMState>> States;
    std::vector<AnimatorParameter> Parameters;

private:
    SMState* FindState(const std::string& name) const;
};
}  // namespace Kiv
