#pragma once
#include <vector>

class Actor;

// Runs the enemies of the current scene. The behaviour, action, movement and animation components it
// drives belong to the gameplay layer and join here when that layer lands; until then each active enemy
// gets its actor update.
class AIManager
{
public:
    // For every active enemy in order: its AI components, then Actor::Update. Inactive enemies are skipped.
    void UpdateEnemies(float deltaSeconds, const std::vector<Actor*>& enemies);
};
