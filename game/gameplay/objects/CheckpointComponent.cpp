/*
 * Turns the player's touch into a stored restart point, made of the actor's transform and scale,
 * filed under the current level's name and this checkpoint's index.
 */
#include "game/gameplay/objects/CheckpointComponent.h"

#include <algorithm>

#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/level/LevelManager.h"
#include "game/progress/CheckpointManager.h"

CheckpointComponent::CheckpointComponent(Actor* owner) : Component(owner)
{
    owner->SetActive(false);
}

CheckpointComponent::~CheckpointComponent() = default;

void CheckpointComponent::OnCollisionEnter(const CollisionInfo& info)
{
    // The inactive state set by the constructor is required here: an activated checkpoint records
    // nothing.
    if (owner->IsActive() || info.other == nullptr || !info.other->HasTag("player"))
    {
        return;
    }
    auto* checkpoints = Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
    const auto* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
    if (checkpoints == nullptr || levels == nullptr)
    {
        return;
    }
    Kiv::CheckpointManager::TransformRecord record;
    record.myMatrix = owner->transform;
    record.myScale[0] = owner->scale.x;
    record.myScale[1] = owner->scale.y;
    record.myScale[2] = owner->scale.z;
    // Runs on every touch that gets this far, and passes index on unchanged, even 0.
    checkpoints->SetCheckpoint(levels->GetCurrentLevelName(), index, record);
}
