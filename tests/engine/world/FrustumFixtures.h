#pragma once
#include "engine/core/math/Frustum.h"

// An axis-aligned box [lo, hi] on every axis as six inward-facing planes.
inline CommonUtilities::Frustum<float> BoxFrustum(float lo, float hi)
{
    CommonUtilities::Frustum<float> frustum;
    frustum.planes[0] = {{lo, 0, 0}, {1, 0, 0}};
    frustum.planes[1] = {{hi, 0, 0}, {-1, 0, 0}};
    frustum.planes[2] = {{0, lo, 0}, {0, 1, 0}};
    frustum.planes[3] = {{0, hi, 0}, {0, -1, 0}};
    frustum.planes[4] = {{0, 0, lo}, {0, 0, 1}};
    frustum.planes[5] = {{0, 0, hi}, {0, 0, -1}};
    return frustum;
}
