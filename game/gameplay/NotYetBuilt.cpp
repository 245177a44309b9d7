/*
 * Answers zero as the vertical velocity, whichever actor is passed.
 */
#include "game/gameplay/NotYetBuilt.h"

namespace Kiv::GameplayNotYetBuilt
{
float PlayerVerticalVelocity(const Actor&)
{
    return 0.0f;
}
}  // namespace Kiv::GameplayNotYetBuilt
