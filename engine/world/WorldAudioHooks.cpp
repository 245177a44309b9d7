#include "engine/world/WorldAudioHooks.h"

#include "engine/core/audio/AudioHooks.h"
#include "engine/world/Actor.h"

namespace Kiv
{
namespace
{
bool ActorTransform(const Actor& actor, CommonUtilities::Matrix4x4<float>& transform)
{
    transform = actor.transform;
    return true;
}
}  // namespace

void InstallWorldAudioHooks()
{
    AudioHooks hooks;
    hooks.actorTransform = &ActorTransform;
    AudioHooks::Install(hooks);
}
}  // namespace Kiv
