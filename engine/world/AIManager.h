#pragma once
#include <vector>

class Actor;

// Runs the enemies of the current scene, which the scene's ordinary update leaves out. The enemies'
// brain, action, movement and animation components belong to the game's gameplay layer, which installs
// their frame as a gameplay hook.
class AIManager
{
public:
    // For every active enemy in list order: the installed enemy frame, then Actor::Update (which does
    // nothing for an enemy the frame deactivated). Inactive enemies are skipped.
    void UpdateEnemies(float deltaSeconds, const std::vector<Actor*>& enemies);
};
