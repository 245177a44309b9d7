/*
 * Gives the abilities null-tolerant access to the scene and the audio service, plus unit
 * directions read from actor transforms. Services are fetched on each call and not cached, so a
 * changed scene is picked up by the next lookup.
 */
#include "game/gameplay/player/AbilityScene.h"

#include <cmath>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"

namespace AbilityScene
{
namespace
{
CommonUtilities::Vector3<float> Normalised(const CommonUtilities::Vector3<float>& v)
{
    const float length = std::sqrt(v.LengthSqr());
    // Dividing by a zero length would yield NaN, so a zero vector is returned instead; (3, 0, 4)
    // has length 5 and becomes (0.6, 0, 0.8).
    return length > 0.0f ? v / length : CommonUtilities::Vector3<float>{};
}
}  // namespace

Actor* FirstWithTag(const std::string& tag)
{
    const Kiv::SceneProvider* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    const Scene* scene = provider != nullptr ? provider->scene : nullptr;
    // Each step passes null on to the next, and an existing but empty tag list also ends as null.
    const std::vector<Actor*>* list = scene != nullptr ? scene->FindTagList(tag) : nullptr;
    return list != nullptr && !list->empty() ? list->front() : nullptr;
}

CommonUtilities::Vector3<float> Position(const Actor& actor)
{
    return actor.transform.GetPosition();
}

CommonUtilities::Vector3<float> Forward(const Actor& actor)
{
    // Scale in the transform lengthens its rows, so they are normalised before use as directions.
    return Normalised(actor.transform.GetForward());
}

CommonUtilities::Vector3<float> Right(const Actor& actor)
{
    return Normalised(actor.transform.GetRight());
}

CommonUtilities::Vector3<float> Direction(const CommonUtilities::Vector3<float>& from,
                                          const CommonUtilities::Vector3<float>& to)
{
    return Normalised(to - from);
}

void PlaySound(unsigned soundId)
{
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->PlayOneShot(soundId);
    }
}
}  // namespace AbilityScene
