#include "engine/world/AIManager.h"

#include "engine/world/Actor.h"

void AIManager::UpdateEnemies(float deltaSeconds, const std::vector<Actor*>& enemies)
{
    for (Actor* enemy : enemies)
    {
        if (enemy == nullptr || !enemy->IsActive())
        {
            continue;
        }
        enemy->Update(deltaSeconds);
    }
}
