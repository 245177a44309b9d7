#include "game/gameplay/objects/ShipFraming.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/gameplay/LookAtMatrix.h"
#include "game/gameplay/objects/DrawnShape.h"

namespace
{
// Whether the triangle, given by its corners' places in the picture, shares any point with the rectangle:
// not when the rectangle lies wholly beyond one of the triangle's box sides or wholly beyond the line of one
// of its edges, on the side away from the triangle (a flat triangle, its corners on one line, counts as the
// segment they span).
bool TriangleMeetsRectangle(const std::array<float, 3>& x, const std::array<float, 3>& y,
                            const InterfacePanels::Rectangle& r)
{
    if (std::max({x[0], x[1], x[2]}) < r.left || std::min({x[0], x[1], x[2]}) > r.right ||
        std::max({y[0], y[1], y[2]}) < r.top || std::min({y[0], y[1], y[2]}) > r.bottom)
    {
        return false;
    }
    const std::array<float, 4> cornerX = {r.left, r.right, r.left, r.right};
    const std::array<float, 4> cornerY = {r.top, r.top, r.bottom, r.bottom};
    for (std::size_t edge = 0; edge < 3; ++edge)
    {
        const std::size_t a = edge;
        const std::size_t b = (edge + 1) % 3;
        const std::size_t c = (edge + 2) % 3;
        const float ex = x[b] - x[a];
        const float ey = y[b] - y[a];
        const auto side = [&](float px, float py) { return ex * (py - y[a]) - ey * (px - x[a]); };
        const float inside = side(x[c], y[c]);
        bool allBelow = true;
        bool allAbove = true;
        for (std::size_t corner = 0; corner < 4; ++corner)
        {
            const float s = side(cornerX[corner], cornerY[corner]);
            allBelow = allBelow && s < 0.0f;
            allAbove = allAbove && s > 0.0f;
        }
        if ((inside >= 0.0f && allBelow) || (inside <= 0.0f && allAbove))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

ShipFraming::ShipFraming(const DrawnShape& ship, float tanHalfWidth, float tanHalfHeight,
                         const InterfacePanels& panels)
    : ship(ship), tanHalfWidth(tanHalfWidth), tanHalfHeight(tanHalfHeight), panels(panels)
{
}

ShipFraming::Mat ShipFraming::PoseFrom(const Vec3& eye) const
{
    const Vec3 middle = ship.Middle();
    Vec3 away = ship.Across();
    if (away.Dot(eye - middle) < 0.0f)
    {
        away = away * -1.0f;
    }
    const Vec3 back = away * std::cos(Elevation) + Vec3{0.0f, std::sin(Elevation), 0.0f};
    // The view turned down from the middle so that the middle stands at MiddleHeight of the picture.
    const float below = std::atan((1.0f - 2.0f * MiddleHeight) * tanHalfHeight);
    const float pitch = Elevation + below;
    const Vec3 forward = away * -std::cos(pitch) + Vec3{0.0f, -std::sin(pitch), 0.0f};
    // From the least distance that could hold the ship (its box round the camera's eye otherwise) out to
    // where it fits; halved until the step is below a unit. Going out shrinks the ship toward its middle, so
    // a ship that fits keeps fitting further out while the panels lie toward the picture's edges.
    float in = ship.HalfSize();
    float out = 2.0f * in;
    for (int doubling = 0; doubling < 16 && !Fits(middle + back * out, forward); ++doubling)
    {
        in = out;
        out *= 2.0f;
    }
    while (out - in > 1.0f)
    {
        const float half = 0.5f * (in + out);
        (Fits(middle + back * half, forward) ? out : in) = half;
    }
    const Vec3 place = middle + back * out;
    return LookAtMatrix(place, place + forward, {0.0f, 1.0f, 0.0f});
}

bool ShipFraming::Fits(const Vec3& eye, const Vec3& forward) const
{
    const Vec3 right = Vec3{0.0f, 1.0f, 0.0f}.Cross(forward).GetNormalized();
    const Vec3 up = forward.Cross(right);
    // The rim as shares of the picture's width and height.
    const float rim = 0.5f * Rim;
    const float lowest = (panels.dialogue.Empty() ? 1.0f : panels.dialogue.top) - rim;
    const bool hudShown = !panels.hud.Empty();
    const InterfacePanels::Rectangle hud{panels.hud.left - rim, panels.hud.top - rim, panels.hud.right + rim,
                                         panels.hud.bottom + rim};
    const std::vector<Vec3>& points = ship.Points();
    across.resize(points.size());
    down.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const Vec3 to = points[i] - eye;
        const float depth = to.Dot(forward);
        if (depth <= 0.0f)
        {
            return false;
        }
        across[i] = 0.5f + 0.5f * to.Dot(right) / (depth * tanHalfWidth);
        down[i] = 0.5f - 0.5f * to.Dot(up) / (depth * tanHalfHeight);
        if (across[i] < rim || across[i] > 1.0f - rim || down[i] < rim || down[i] > lowest ||
            (hudShown && across[i] >= hud.left && across[i] <= hud.right && down[i] >= hud.top &&
             down[i] <= hud.bottom))
        {
            return false;
        }
    }
    return !hudShown ||
           std::none_of(ship.Triangles().begin(), ship.Triangles().end(),
                        [&](const DrawnShape::Triangle& t)
                        {
                            return TriangleMeetsRectangle({across[t[0]], across[t[1]], across[t[2]]},
                                                          {down[t[0]], down[t[1]], down[t[2]]}, hud);
                        });
}
