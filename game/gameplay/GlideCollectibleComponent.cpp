#include "game/gameplay/GlideCollectibleComponent.h"

#include <string>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"

namespace
{
// Sets the unlocked flag of the player's first glide ability; false when the player has none. The player's
// ability list comes with the abilities; until then a player has no glide to unlock.
bool UnlockGlide(Actor&)
{
    return false;
}
}  // namespace

GlideCollectibleComponent::GlideCollectibleComponent(Actor* owner) : Collectible(owner) {}

GlideCollectibleComponent::~GlideCollectibleComponent() = default;

void GlideCollectibleComponent::OnCollected()
{
    Collectible::OnCollected();
    static const std::string PlayerTag = "player";
    Actor* player = FindFirstActorWithTag(PlayerTag);
    if (player == nullptr || !UnlockGlide(*player))
    {
        return;
    }
    Kiv::Event::Dispatch(GameEvent::PlayerGainGlideAbility{});
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->PlayOneShot(UnlockSound);
    }
}
