#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"

// How one light reaches the shaders: a 128-byte record of the "Light Buffer" (LightData in the shaders'
// shared include), laid out as the GPU reads it.
struct LightData
{
    float colour[3] = {0.0f, 0.0f, 0.0f};
    float intensity = 0.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
    std::uint32_t type = 0;  // LightType
    float direction[3] = {0.0f, 0.0f, 0.0f};
    float innerAngle = 0.0f;
    float outerAngle = 0.0f;
    float range = 0.0f;
    std::uint32_t shadowIndex = 0;
    std::uint32_t castsShadow = 0;  // 1 or 0
    // World position to shadow-map texture coordinates (after the division by w; v grows downwards).
    CommonUtilities::Matrix4x4<float> shadowMatrix;
};

static_assert(sizeof(LightData) == 128);
static_assert(offsetof(LightData, colour) == 0);
static_assert(offsetof(LightData, intensity) == 12);
static_assert(offsetof(LightData, position) == 16);
static_assert(offsetof(LightData, type) == 28);
static_assert(offsetof(LightData, direction) == 32);
static_assert(offsetof(LightData, innerAngle) == 44);
static_assert(offsetof(LightData, outerAngle) == 48);
static_assert(offsetof(LightData, range) == 52);
static_assert(offsetof(LightData, shadowIndex) == 56);
static_assert(offsetof(LightData, castsShadow) == 60);
static_assert(offsetof(LightData, shadowMatrix) == 64);
