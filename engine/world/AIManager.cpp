/*
 * Steps a list of enemies once per frame, skipping null and inactive entries; the gameplay hook is
 * fetched once per call and is optional, so enemies still update without it.
 */
#include "engine/world/AIManager.h"

#include "engine/world/Actor.h"
#include "engine/world/level/GameplayHooks.h"

void AIManager::UpdateEnemies(float deltaSeconds, const std::vector<Actor*>& enemies)
{
    const auto updateEnemy = Kiv::GetGameplayHooks().updateEnemy;
    for (Actor* enemy : enemies)
    {
        if (enemy == nullptr || !enemy->IsActive())
        {
            continue;
        }
        if (updateEnemy != nullptr)
        {
            updateEnemy(deltaSeconds, *enemy);
        }
        enemy->Update(deltaSeconds);
    }
}
