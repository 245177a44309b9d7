#include "engine/render/LightScreenBounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/Light.h"
#include "engine/render/LightData.h"

namespace
{

using Vector3 = CommonUtilities::Vector3<float>;
using Matrix = CommonUtilities::Matrix4x4<float>;

// Spot light angles are in degrees, as the light passes read them. From this outer angle on, the cone
// takes half of its range's sphere or more, and that whole sphere is its bound.
constexpr float WideConeDegrees = 90.0f;

// The range of a / z over the part of a circle (centre (ca, cz), radius r, in the plane of one screen axis
// and depth) that lies at z >= nearZ > 0. The extremes lie where a line from the eye touches the circle, or
// where the near plane cuts it. False when nothing of the circle lies beyond the near plane.
bool SlopeRange(float ca, float cz, float r, float nearZ, float& low, float& high)
{
    if (cz + r <= nearZ)
    {
        return false;
    }
    low = INFINITY;
    high = -INFINITY;
    auto take = [&](float a, float z)
    {
        const float slope = a / z;
        low = std::min(low, slope);
        high = std::max(high, slope);
    };
    const float distanceSquared = ca * ca + cz * cz;
    const float tangentSquared = distanceSquared - r * r;
    if (tangentSquared > 0.0f)
    {
        // The touching points: the centre turned by +-theta about the eye and shortened by cos theta,
        // where sin theta = r / distance.
        const float cosine = std::sqrt(tangentSquared / distanceSquared);
        const float sine = r / std::sqrt(distanceSquared);
        for (const float s : {sine, -sine})
        {
            const float a = (ca * cosine - cz * s) * cosine;
            const float z = (ca * s + cz * cosine) * cosine;
            if (z >= nearZ)
            {
                take(a, z);
            }
        }
    }
    const float depthToNear = nearZ - cz;
    if (std::abs(depthToNear) < r)
    {
        const float halfChord = std::sqrt(r * r - depthToNear * depthToNear);
        take(ca - halfChord, nearZ);
        take(ca + halfChord, nearZ);
    }
    return low <= high;
}

// Normalised device coordinates (-1 to 1, y up) to pixel edges, rounded outwards and clipped.
PixelRect ToPixels(float ndcLeft, float ndcRight, float ndcBottom, float ndcTop, std::uint32_t width,
                   std::uint32_t height)
{
    if (!(ndcLeft <= ndcRight) || !(ndcBottom <= ndcTop))
    {
        return {};  // nothing, or not a number from a broken transform
    }
    auto edge = [](float ndc, float size, bool down)
    {
        const float clamped = std::clamp(ndc, -1.0f, 1.0f);
        return (down ? 1.0f - clamped : clamped + 1.0f) * 0.5f * size;
    };
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    PixelRect rect;
    rect.left = static_cast<std::int32_t>(std::floor(edge(ndcLeft, w, false)));
    rect.right = static_cast<std::int32_t>(std::ceil(edge(ndcRight, w, false)));
    rect.top = static_cast<std::int32_t>(std::floor(edge(ndcTop, h, true)));
    rect.bottom = static_cast<std::int32_t>(std::ceil(edge(ndcBottom, h, true)));
    if (ndcRight < -1.0f || ndcLeft > 1.0f || ndcTop < -1.0f || ndcBottom > 1.0f || rect.IsEmpty())
    {
        return {};
    }
    return rect;
}

}  // namespace

BoundingSphere LightReach(const LightData& light)
{
    const Vector3 position(light.position[0], light.position[1], light.position[2]);
    const float range = std::max(light.range, 0.0f);
    if (light.type != static_cast<std::uint32_t>(LightType::Spot) || light.outerAngle >= WideConeDegrees)
    {
        return {position, range};
    }
    Vector3 axis(light.direction[0], light.direction[1], light.direction[2]);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // The light passes point a spot light without a direction along +z.
    axis = length > 0.0f ? axis / length : Vector3(0.0f, 0.0f, 1.0f);
    const float angle = std::max(light.outerAngle, 0.0f) * std::numbers::pi_v<float> / 180.0f;
    const float cosine = std::cos(angle);
    if (angle >= std::numbers::pi_v<float> / 4.0f)
    {
        // Wide: the circle where the cone meets the range's sphere bounds it; the light itself and the
        // far tip of the range lie within.
        return {position + axis * (range * cosine), range * std::sin(angle)};
    }
    // Narrow: the sphere through the light and that circle.
    const float half = range / (2.0f * cosine);
    return {position + axis * half, half};
}

PixelRect SphereScreenBounds(const BoundingSphere& sphere, const Matrix& view, const Matrix& projection,
                             std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0 || !(sphere.radius > 0.0f))
    {
        return {};
    }
    const PixelRect whole{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    const Matrix& p = projection;
    const bool plainAxes = p(0, 1) == 0.0f && p(1, 0) == 0.0f && p(3, 0) == 0.0f && p(3, 1) == 0.0f &&
                           p(0, 3) == 0.0f && p(1, 3) == 0.0f;
    if (!plainAxes)
    {
        return whole;
    }
    const Vector3 c = view.TransformPoint(sphere.centre);
    const float r = sphere.radius;
    if (p(2, 3) == 0.0f && p(3, 3) != 0.0f)
    {
        // Orthographic: the sphere's extent along each axis, scaled.
        const float w = p(3, 3);
        const float x0 = ((c.x - r) * p(0, 0) + c.z * p(2, 0)) / w;
        const float x1 = ((c.x + r) * p(0, 0) + c.z * p(2, 0)) / w;
        const float y0 = ((c.y - r) * p(1, 1) + c.z * p(2, 1)) / w;
        const float y1 = ((c.y + r) * p(1, 1) + c.z * p(2, 1)) / w;
        return ToPixels(std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1), width,
                        height);
    }
    if (!(p(2, 3) > 0.0f) || p(3, 3) != 0.0f)
    {
        return whole;
    }
    // The near plane, where depth is 0; without one (or behind the eye) a small distance in front of it
    // keeps the divisions finite, and the rectangle only grows.
    const float nearFromProjection = p(2, 2) != 0.0f ? -p(3, 2) / p(2, 2) : 0.0f;
    const float nearZ = nearFromProjection > 0.0f && std::isfinite(nearFromProjection)
                            ? nearFromProjection
                            : std::max(r, 1.0f) * 1e-4f;
    float xLow = 0.0f;
    float xHigh = 0.0f;
    float yLow = 0.0f;
    float yHigh = 0.0f;
    if (!SlopeRange(c.x, c.z, r, nearZ, xLow, xHigh) || !SlopeRange(c.y, c.z, r, nearZ, yLow, yHigh))
    {
        return {};
    }
    // ndc = (a * scale + z * shift) / (z * p23) = slope * scale / p23 + shift / p23.
    auto ndc = [&](float slope, float scale, float shift) { return (slope * scale + shift) / p(2, 3); };
    const float xa = ndc(xLow, p(0, 0), p(2, 0));
    const float xb = ndc(xHigh, p(0, 0), p(2, 0));
    const float ya = ndc(yLow, p(1, 1), p(2, 1));
    const float yb = ndc(yHigh, p(1, 1), p(2, 1));
    return ToPixels(std::min(xa, xb), std::max(xa, xb), std::min(ya, yb), std::max(ya, yb), width, height);
}
