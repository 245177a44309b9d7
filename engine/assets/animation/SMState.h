#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/animation/SMTransition.h"

class Actor;
class AnimatorParameters;

namespace Kiv
{
// A named state of a state machine with its own outgoing transitions, in file order. A state named
// exactly "NONE" plays no clip.
class SMState
{
public:
    explicit SMState(std::int32_t typeId) : TypeID(typeId) {}
    SMState(const SMState&) = delete;
    SMState& operator=(const SMState&) = delete;
    virtual ~SMState() = default;

    // A layer entered the state; the flag stays set for good (the machine is shared by every actor).
    virtual void Enter(Actor* owner, AnimatorParameters* parameters);
    // A layer finished cross-fading away from the state.
    virtual void OnBlendComplete(Actor* owner);
    // Nothing calls this; it keeps the slot order of the operations.
    virtual void Reserved();

    // Sets IsNone when the name is exactly "NONE" (and never clears it).
    void SetName(std::string_view name);
    std::string_view GetName() const { return Name; }
    void AddTransition(std::unique_ptr<SMTransition> transition);

    std::string Name;
    std::int32_t TypeID = 0;
    bool IsEntered = false;
    bool IsNone = false;
    std::vector<std::unique_ptr<SMTransition>> Transitions;
};

// A state of an animation machine: plays the clip-set entry of its name.
class SMState_Animation final : public SMState
{
public:
    SMState_Animation() : SMState(1) {}
    ~SMState_Animation() override = default;
};
}  // namespace Kiv
