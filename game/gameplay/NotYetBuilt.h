#pragma once

class Actor;

// The one place where the gameplay layer stands in for gameplay behaviour and game services that are not
// built yet. Each entry moves to its owner when that lands; the README's "Not yet" section lists what is
// still here.
namespace Kiv::GameplayNotYetBuilt
{
// The player controller's vertical velocity (0 until the player's own controller keeps one).
float PlayerVerticalVelocity(const Actor& player);
}  // namespace Kiv::GameplayNotYetBuilt
