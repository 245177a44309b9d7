#pragma once
#include <string>
#include <unordered_map>

#include "engine/core/event/SafeListener.h"
#include "engine/core/events/EngineEvents.h"

class Actor;

namespace PassiveHandler
{
using AnimationEventCallback = void (*)(Actor* actor, const std::string& eventName);

// Gives the animation clips' frame events their meaning in the game: footstep and detection sounds, and the
// two moments of a crewmate's animation that drive its dialogue and its departure. Keeps no state: the
// table is filled once and only read afterwards. Its subscription ends when it goes (a registry that is
// cleared, as each test's is, destroys it while the animation runtime's list would still name it).
class AnimationEventHandler : private Kiv::SafeListener
{
public:
    // The six frame events the game knows.
    AnimationEventHandler();
    ~AnimationEventHandler() override;

    // Subscribes OnAnimationEvent until the handler is destroyed.
    void Subscribe();
    // Names are matched exactly; an unknown name is ignored.
    void OnAnimationEvent(const Kiv::Event::AnimationEvent& event) const;

    const std::unordered_map<std::string, AnimationEventCallback>& GetCallbacks() const { return callbacks; }

private:
    std::unordered_map<std::string, AnimationEventCallback> callbacks;
};
}  // namespace PassiveHandler
