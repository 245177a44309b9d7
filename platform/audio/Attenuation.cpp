/*
 * Turns the distance between source and listener into an inverse-distance gain: minimum 2,
 * roll-off 1 and distance 8 give 2 / (2 + 1 * 6) = 0.25.
 */
#include "platform/audio/Attenuation.h"

#include <algorithm>
#include <cmath>

namespace Kiv::Platform::Audio
{
float DistanceGain(const Vector& source, const Vector& listener, float minDistance, float maxDistance,
                   float rollOff)
{
    const float dx = source.x - listener.x;
    const float dy = source.y - listener.y;
    const float dz = source.z - listener.z;
    const float distance = std::min(std::sqrt(dx * dx + dy * dy + dz * dz), maxDistance);
    // Written as a negation so that a NaN distance also yields full gain.
    if (!(distance > minDistance) || minDistance <= 0.0f)
    {
        return 1.0f;
    }
    return minDistance / (minDistance + rollOff * (distance - minDistance));
}
}  // namespace Kiv::Platform::Audio
