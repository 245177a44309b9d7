/*
 * Measures on each update how far the tagged player is from the spike's mesh and reports damage
 * while it is in reach. Nothing is remembered between updates, so a player who stays in reach is
 * reported again every time.
 */
#include "game/gameplay/objects/SpikeComponent.h"

#include <string>

#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/MeshComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

SpikeComponent::SpikeComponent(Actor* owner) : Component(owner) {}

SpikeComponent::~SpikeComponent() = default;

void SpikeComponent::Update(float)
{
    static const std::string PlayerTag = "player";
    Actor* player = FindFirstActorWithTag(PlayerTag);
    auto* mesh = owner->GetComponent<MeshComponent>();
    if (player == nullptr || mesh == nullptr)
    {
        return;
    }
    auto* controller = player->GetComponent<PhysXPlayerControllerComponent>();
    auto* state = player->GetComponent<PlayerStateComponent>();
    if (controller == nullptr || state == nullptr)
    {
        return;
    }
    const CommonUtilities::Vector3<float> offset = controller->GetPosition() - mesh->GetBoundsCenter();
    // Squared lengths save the root, and the edge counts as a hit: with radius 100 an offset of
    // (60, 80, 0) gives 10000 <= 10000.
    if (offset.LengthSqr() <= damageRadius * damageRadius)
    {
        state->TakeDamage(owner->transform.GetPosition());
    }
}
