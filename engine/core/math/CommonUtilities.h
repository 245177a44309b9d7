/*
 * Gathers the maths headers under one include and adds constant vectors holding plus or minus
 * 0.001 in each component.
 */
#pragma once
// The engine's maths types in one include.
#include "engine/core/math/Curve.h"
#include "engine/core/math/Frustum.h"
#include "engine/core/math/MathString.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

namespace CommonUtilities
{
// Inline makes each constant one object across all the source files that include this header.
inline constexpr Vector3<float> Tolerance3{0.001f, 0.001f, 0.001f};
inline constexpr Vector3<float> NegativeTolerance3{-0.001f, -0.001f, -0.001f};
inline constexpr Vector4<float> Tolerance4{0.001f, 0.001f, 0.001f, 0.001f};
inline constexpr Vector4<float> NegativeTolerance4{-0.001f, -0.001f, -0.001f, -0.001f};
}  // namespace CommonUtilities
