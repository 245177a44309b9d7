#pragma once
#include "engine/core/math/Matrix4x4.h"

// Blends two joint transforms by parts: scale and translation linearly with t clamped to [0, 1], the
// rotation by spherical interpolation with t as given.
CommonUtilities::Matrix4x4<float> BlendTransforms(const CommonUtilities::Matrix4x4<float>& from,
                                                  const CommonUtilities::Matrix4x4<float>& to, float t);
