#pragma once
#include "platform/audio/AudioTypes.h"

namespace Kiv::Platform::Audio
{
// Gain of a positional sound heard from listener: 1 within minDistance, then falling as the inverse of the
// distance, scaled by rollOff, and held at its maxDistance value beyond that. Distances in world units.
float DistanceGain(const Vector& source, const Vector& listener, float minDistance, float maxDistance,
                   float rollOff);
}  // namespace Kiv::Platform::Audio
