/*
 * Waits idle until Break sets broken, after which Update runs the fade timer down and deactivates
 * the actor. Each service or component Break uses is optional, so a missing one skips only its own
 * step.
 */
#include "game/gameplay/objects/ChestComponent.h"

#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/world/Actor.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "game/progress/CollectibleManager.h"

ChestComponent::ChestComponent(Actor* owner) : Component(owner) {}

ChestComponent::~ChestComponent() = default;

void ChestComponent::CulledUpdate(float deltaSeconds)
{
    Component::CulledUpdate(deltaSeconds);
    Update(deltaSeconds);
}

void ChestComponent::Break()
{
    KIV_LOG_INFO("Chest broken");
    if (auto* manager = Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>())
    {
        manager->ReleaseChestCollectibles(owner);
    }
    if (auto* body = owner->GetComponent<RigidBodyComponent>())
    {
        body->SetCollisionEnabled(false);
    }
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->PlayOneShot(BreakSound);
    }
    if (auto* animator = owner->GetComponent<Kiv::AnimatorComponent>())
    {
        animator->SetBool("Broken", true);
    }
    broken = true;
}

void ChestComponent::Update(float deltaSeconds)
{
    if (!broken)
    {
        return;
    }
    // With steps of 0.5 the timer goes 1.5, 1, 0.5, 0; that last update also sets fading and
    // subtracts again, giving -0.5. Later updates take off 1 each, so -4.5 ends it after eight
    // updates, about 4 seconds.
    fadeTimer -= deltaSeconds;
    if (fadeTimer <= 0.0f)
    {
        fading = true;
    }
    if (fading)
    {
        fadeTimer -= deltaSeconds;
    }
    if (fadeTimer <= FadeEndSeconds)
    {
        owner->SetActive(false);
    }
}
