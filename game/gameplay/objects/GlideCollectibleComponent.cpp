/*
 * Completes a pickup by running the base collection first, then setting the unlocked flag on the
 * tagged player's glide ability. The event and the sound follow only when that ability was found,
 * so a missing player, ability component or glide leaves just the base pickup.
 */
#include "game/gameplay/objects/GlideCollectibleComponent.h"

#include <string>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "game/gameplay/player/PlayerAbility.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"

namespace
{
// Sets the unlocked flag of the player's first glide ability; false when the player has none.
bool UnlockGlide(Actor& player)
{
    auto* abilities = player.GetComponent<PlayerAbilityComponent>();
    if (abilities == nullptr)
    {
        return false;
    }
    for (PlayerAbility* ability : abilities->GetAbilities())
    {
        if (ability->GetKind() == AbilityKind::Glide)
        {
            ability->SetUnlocked(true);
            return true;
        }
    }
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
    // The null test has to come first, since UnlockGlide takes the player by reference.
    if (player == nullptr || !UnlockGlide(*player))
    {
        return;
    }
    // Sent after the flag is set, so a listener that looks at the ability finds it unlocked.
    Kiv::Event::Dispatch(GameEvent::PlayerGainGlideAbility{});
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->PlayOneShot(UnlockSound);
    }
}
