#pragma once
#include <cstddef>

#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

// One particle (or one ribbon point) as the emitters keep it and the particle input layout reads it: 92
// bytes of 32-bit floats, uploaded unchanged.
struct ParticleVertex
{
    // x, y, z; w the particle's lifetime in seconds (ribbon point: the ribbon's point lifetime).
    CommonUtilities::Vector4<float> position;
    CommonUtilities::Vector4<float> color;
    // Particle: velocity per second. Ribbon point: unit direction of the trail there.
    CommonUtilities::Vector3<float> velocity;
    float lifetime = 0.0f;  // particle: age in seconds
    float angle = 0.0f;     // radians
    CommonUtilities::Vector2<float> size;
    CommonUtilities::Vector4<float> channelMask;
    // Particle: zero. Ribbon point: x the width there, y the texture coordinate along the ribbon.
    CommonUtilities::Vector4<float> custom;
};
static_assert(sizeof(ParticleVertex) == 92);
static_assert(offsetof(ParticleVertex, color) == 16);
static_assert(offsetof(ParticleVertex, velocity) == 32);
static_assert(offsetof(ParticleVertex, lifetime) == 44);
static_assert(offsetof(ParticleVertex, angle) == 48);
static_assert(offsetof(ParticleVertex, size) == 52);
static_assert(offsetof(ParticleVertex, channelMask) == 60);
static_assert(offsetof(ParticleVertex, custom) == 76);
