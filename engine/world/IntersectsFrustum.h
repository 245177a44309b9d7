#pragma once
#include "engine/core/math/Frustum.h"
#include "engine/core/math/Vector3.h"

// An axis-aligned box by its corners.
struct BoxBounds
{
    CommonUtilities::Vector3<float> min;
    CommonUtilities::Vector3<float> max;
};

// A box counts as inside unless it lies wholly behind one of the six planes (boxes crossing a plane are
// kept).
inline bool IntersectsFrustum(const CommonUtilities::Frustum<float>& frustum, const BoxBounds& box)
{
    return frustum.IntersectsBox(box.min, box.max);
}
