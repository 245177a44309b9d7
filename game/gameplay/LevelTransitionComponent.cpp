/*
 * Resolves a level name to its LevelManager index when the target is set, and keeps only the
 * index.
 */
#include "game/gameplay/LevelTransitionComponent.h"

#include "engine/world/level/LevelManager.h"

LevelTransitionComponent::LevelTransitionComponent(Actor* owner) : Component(owner) {}

LevelTransitionComponent::~LevelTransitionComponent() = default;

void LevelTransitionComponent::SetTargetLevel(const std::string& levelName)
{
    targetLevel = Kiv::LevelManager::FindLevelIndex(levelName);
}
