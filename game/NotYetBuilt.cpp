/*
 * Reports every actor as not dying by always returning null.
 */
#include "game/NotYetBuilt.h"

namespace GameNotYetBuilt
{
const float* EnemyDeathTimer(Actor&)
{
    return nullptr;
}
}  // namespace GameNotYetBuilt
