#pragma once
#include <array>

#include "engine/core/math/Vector3.h"

namespace CommonUtilities
{
// Six planes, each a point on the plane and its unit normal pointing into the frustum.
template <typename T>
class Frustum
{
public:
    struct Plane
    {
        Vector3<T> point;
        Vector3<T> normal;
    };

    std::array<Plane, 6> planes{};

    // Inside or on every plane.
    constexpr bool Contains(const Vector3<T>& p) const
    {
        for (const Plane& plane : planes)
        {
            if ((p - plane.point).Dot(plane.normal) < T(0))
            {
                return false;
            }
        }
        return true;
    }

    // Positive-vertex test: a box is culled only when it lies wholly behind one plane; boxes that cross a
    // plane count as inside.
    constexpr bool IntersectsBox(const Vector3<T>& min, const Vector3<T>& max) const
    {
        for (const Plane& plane : planes)
        {
            const Plane& pl = plane;
            const Vector3<T> v{pl.normal.x >= T(0) ? max.x : min.x, pl.normal.y >= T(0) ? max.y : min.y,
                               pl.normal.z >= T(0) ? max.z : min.z};
            if ((v.x - pl.point.x) * pl.normal.x + (v.y - pl.point.y) * pl.normal.y +
                    (v.z - pl.point.z) * pl.normal.z <
                T(0))
            {
                return false;
            }
        }
        return true;
    }
};
}  // namespace CommonUtilities
