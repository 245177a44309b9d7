#include "game/gameplay/GlideCollectibleComponent.h"

#include <string>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "game/gameplay/NotYetBuilt.h"

GlideCollectibleComponent::GlideCollectibleComponent(Actor* owner) : Collectible(owner) {}

GlideCollectibleComponent::~GlideCollectibleComponent() = default;

void GlideCollectibleComponent::OnCollected()
{
    Collectible::OnCollected();
    static const std::string PlayerTag = "player";
    Actor* player = FindFirstActorWithTag(PlayerTag);
    if (player == nullptr || !Kiv::GameplayNotYetBuilt::UnlockPlayerGlide(*player))
    {
        return;
    }
    Kiv::Event::Dispatch(GameEvent::PlayerGainGlideAbility{});
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->PlayOneShot(UnlockSound);
    }
}
