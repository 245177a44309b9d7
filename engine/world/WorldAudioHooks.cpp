#include "engine/world/WorldAudioHooks.h"

#include "engine/core/audio/AudioHooks.h"
#include "engine/world/Actor.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"

namespace Kiv
{
namespace
{
bool ActorTransform(const Actor& actor, CommonUtilities::Matrix4x4<float>& transform)
{
    transform = actor.transform;
    return true;
}

// The listener moves with what it follows: an actor with a character controller hears with the
// controller's velocity.
bool ControllerVelocity(Actor& actor, CommonUtilities::Vector3<float>& velocity)
{
    const PhysXCharacterControllerComponent* controller =
        actor.GetComponent<PhysXCharacterControllerComponent>();
    if (controller == nullptr)
    {
        return false;
    }
    velocity = controller->GetVelocity();
    return true;
}
}  // namespace

void InstallWorldAudioHooks()
{
    AudioHooks hooks;
    hooks.actorTransform = &ActorTransform;
    hooks.controllerVelocity = &ControllerVelocity;
    AudioHooks::Install(hooks);
}
}  // namespace Kiv
