/*
 * Turns float vectors into text with fmt, one overload per vector size.
 */
#include "engine/core/math/MathString.h"

#include <fmt/format.h>

namespace CommonUtilities
{
std::string ToString(const Vector2<float>& v)
{
    // A doubled brace prints one literal brace, so (1, 2.5) gives {1.000; 2.500}.
    return fmt::format("{{{:.3f}; {:.3f}}}", v.x, v.y);
}

std::string ToString(const Vector3<float>& v)
{
    return fmt::format("{{{:.3f}; {:.3f}; {:.3f}}}", v.x, v.y, v.z);
}

std::string ToString(const Vector4<float>& v)
{
    return fmt::format("{{{:.3f}; {:.3f}; {:.3f}; {:.3f}}}", v.x, v.y, v.z, v.w);
}
}  // namespace CommonUtilities
