/*
 * Looks for an axis on which the triangle and the box do not overlap; finding one proves them
 * apart. The cheap box axes come first, then the nine edge axes, then the triangle's plane. After
 * the box axes, everything is measured from the box centre.
 */
#include "engine/world/TriangleBoxOverlap.h"

#include <algorithm>
#include <cmath>

namespace
{
using Vec = CommonUtilities::Vector3<float>;

// Axes this short are left out: their projections carry no information.
constexpr float MinimumAxisLengthSqr = 1.1920929e-7f;

bool Separated(const Vec& axis, const Vec& p, const Vec& q, const Vec& r, const Vec& half)
{
    if (axis.LengthSqr() <= MinimumAxisLengthSqr)
    {
        // False means "not separated on this axis", so the remaining axes decide.
        return false;
    }
    const float a = axis.Dot(p);
    const float b = axis.Dot(q);
    const float c = axis.Dot(r);
    const float radius = std::fabs(axis.x) * half.x + std::fabs(axis.y) * half.y + std::fabs(axis.z) * half.z;
    // The centred box covers -radius to radius. Projections 3, 4 and 5 against radius 2 are
    // separated; a smallest projection of exactly 2 only touches and is not.
    return std::min({a, b, c}) > radius || std::max({a, b, c}) < -radius;
}
}  // namespace

bool TriangleBoxOverlap(const std::array<Vec, 3>& triangle, const std::array<Vec, 2>& box)
{
    const Vec& lo = box[0];
    const Vec& hi = box[1];
    for (int axis = 0; axis < 3; ++axis)
    {
        auto component = [axis](const Vec& v) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); };
        const float t0 = component(triangle[0]);
        const float t1 = component(triangle[1]);
        const float t2 = component(triangle[2]);
        if (std::max({t0, t1, t2}) < component(lo) || std::min({t0, t1, t2}) > component(hi))
        {
            return false;
        }
    }

    // Halves first: a box spanning the whole float range would overflow its own size.
    const Vec centre = lo * 0.5f + hi * 0.5f;
    const Vec half = hi * 0.5f - lo * 0.5f;
    const Vec p = triangle[0] - centre;
    const Vec q = triangle[1] - centre;
    const Vec r = triangle[2] - centre;

    const Vec edges[3] = {q - p, r - q, p - r};
    for (const Vec& e : edges)
    {
        // Cross products of the x, y and z unit axes with the edge, written out without their zero
        // terms.
        const Vec axes[3] = {{0.0f, -e.z, e.y}, {e.z, 0.0f, -e.x}, {-e.y, e.x, 0.0f}};
        for (const Vec& axis : axes)
        {
            if (Separated(axis, p, q, r, half))
            {
                return false;
            }
        }
    }

    // All three corners project equally onto the normal, so testing p is enough. A triangle
    // without area gives 0 <= 0 and leaves the verdict to the earlier axes.
    const Vec normal = edges[0].Cross(edges[1]);
    return std::fabs(normal.Dot(p)) <=
           std::fabs(normal.x) * half.x + std::fabs(normal.y) * half.y + std::fabs(normal.z) * half.z;
}
