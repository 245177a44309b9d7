#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/animation/TransitionCondition.h"

class AnimatorParameters;

namespace Kiv
{
// A transition of a state machine: leads to the state named DestinationName when all its conditions hold.
class SMTransition
{
public:
    SMTransition() = default;
    SMTransition(const SMTransition&) = default;
    SMTransition& operator=(const SMTransition&) = default;
    virtual ~SMTransition() = default;

    // Tests the conditions in order and stops at the first that fails; an empty list holds. A trigger
    // condition that holds clears its trigger at once, even when a later condition then fails. A
    // condition whose parameter is missing or holds another kind than the condition tests fails.
    bool ConditionsHold(AnimatorParameters& parameters) const;

    std::string DestinationName;
    std::int32_t TypeID = 0;
    std::vector<TransitionCondition> Conditions;
};

// A transition of an animation machine, with the length of the cross-fade it starts.
class SMTransition_Animation final : public SMTransition
{
public:
    // Takes the destination and the conditions of a parsed transition.
    explicit SMTransition_Animation(const SMTransition& parsed);
    ~SMTransition_Animation() override = default;

    float BlendTime = 0.0f;
};
}  // namespace Kiv
