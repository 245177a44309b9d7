#pragma once
#include <array>

#include "engine/core/math/Vector3.h"

// Separating-axis test of a triangle against an axis-aligned box given as minimum corner then maximum
// corner. Touching counts as overlapping.
bool TriangleBoxOverlap(const std::array<CommonUtilities::Vector3<float>, 3>& triangle,
                        const std::array<CommonUtilities::Vector3<float>, 2>& box);
