#pragma once
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

struct LightData;

// Where on screen a point or spot light can add light: its pass is cut to this rectangle (a scissor), and
// a light whose rectangle is empty is not drawn at all.

// A sphere in world space.
struct BoundingSphere
{
    CommonUtilities::Vector3<float> centre;
    float radius = 0.0f;
};

// Pixels of a target: left and top included, right and bottom not.
struct PixelRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelRect&) const = default;
};

// The smallest sphere around everything a point or spot light lights: a point light's range around it; for
// a spot light the part of that range inside its outer cone (the whole range from a cone of 90 degrees or
// wider). A light of no range lights nothing: radius 0.
BoundingSphere LightReach(const LightData& light);

// The pixels of a width x height target that a sphere can cover, seen through the view and projection
// (row vectors, view space looking along +z, a Direct3D-style projection with w = z): empty when the
// sphere lies behind the near plane or beside the frame, and clipped to the target. The rectangle holds
// every pixel whose centre sees the sphere; only a projection that is not a plain perspective or
// orthographic one (a skew or a projective last column) gives the whole target.
PixelRect SphereScreenBounds(const BoundingSphere& sphere, const CommonUtilities::Matrix4x4<float>& view,
                             const CommonUtilities::Matrix4x4<float>& projection, std::uint32_t width,
                             std::uint32_t height);
