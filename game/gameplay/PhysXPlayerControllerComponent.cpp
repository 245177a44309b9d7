/*
 * Constructs the engine's controller first, then loads the jump variables from a resolved asset
 * path in the constructor body.
 */
#include "game/gameplay/PhysXPlayerControllerComponent.h"

#include "engine/assets/AssetRoots.h"

PhysXPlayerControllerComponent::PhysXPlayerControllerComponent(Actor* owner)
    : PhysXCharacterControllerComponent(owner)
{
    LoadJumpVariables(ResolveAssetPath("Configuration/P_JumpVariables.json"));
}

PhysXPlayerControllerComponent::~PhysXPlayerControllerComponent() = default;
