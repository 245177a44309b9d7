#pragma once
#include <string>

#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

namespace CommonUtilities
{
// "{x; y}" with three decimals in fixed notation.
std::string ToString(const Vector2<float>& v);
std::string ToString(const Vector3<float>& v);
std::string ToString(const Vector4<float>& v);
}  // namespace CommonUtilities
