#pragma once

class Actor;

// The one place where the game calls services and gameplay behaviour that are not built yet. Each entry
// moves to its owner when that lands; the README's "Not yet" section lists what is still here. The
// stand-ins answer as an empty service would and do nothing else.
namespace GameNotYetBuilt
{
// What the scene submission reads of the enemy brain: a dying enemy's death timer (null while it lives).
const float* EnemyDeathTimer(Actor& actor);
}  // namespace GameNotYetBuilt
