#pragma once

class Actor;

// One enemy's frame as the AI manager runs it, before the actor's own update. A living enemy: the brain
// ticks its tree, the action carries out the request and, unless that used the frame, the movement does,
// then the animator follows the request. A dead enemy: the brain counts, the animator shows death, and
// once the death timer passes 5 s the enemy is deactivated, stops colliding with other capsules and
// releases its collectibles; its knock-back plays on.
void RunEnemyFrame(float deltaSeconds, Actor& enemy);

namespace Kiv
{
// Hands a dead enemy's held collectibles back (the collectible manager is above the gameplay layer, so the
// game installs it at start-up). Without one, nothing is released.
using EnemyDropRelease = void (*)(Actor& enemy);
void SetEnemyDropRelease(EnemyDropRelease release);
}  // namespace Kiv
